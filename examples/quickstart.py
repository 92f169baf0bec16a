"""A first look at tarvik: notation in, JSON out, a nested document back to notation, and a tool."""

import json
from pathlib import Path

import tarvik

# 1. Read a notation text into messages (the structured form, as Python objects).
text = (Path(__file__).parent / "data" / "weather.tvk").read_text()
messages = tarvik.parse(text)
print(f"parse: {len(messages)} messages:", ", ".join(next(iter(m)) for m in messages))
print("serialize(messages[3]) gives back the call:")
print(tarvik.serialize(messages[3]))

# 2. The same text as one document: data sets keyed by column, references nested.
print("to_json:")
print(json.dumps(tarvik.to_json(text), indent=2))

# 3. A nested document becomes linked tables with generated IDs.
order = {
    "page": 1,
    "orders": [
        {"total": 9.5, "customer": {"name": "Ann"}, "lines": [{"sku": "A1"}, {"sku": "B2"}]},
    ],
}
print("from_json:")
print(tarvik.from_json(order))


# 4. Describe a Python function as a tool, and its return value as a result message.
class City:
    name: str
    population: int


@tarvik.tool
def largest_cities(country: str, limit: int = 3) -> list[City]:
    """Largest cities of a country,
    biggest first."""
    return [{"name": "Oslo", "population": 709000}, {"name": "Bergen", "population": 291000}]


print("tool: the function as the agent sees it:")
print(largest_cities.__tarvik__)
print("serialize_result:")
print(tarvik.serialize_result(largest_cities, largest_cities("Norway")))
