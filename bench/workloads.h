#pragma once
// The benchmark workloads, made in code and the same on every run. bench/workloads.py makes
// the same content for the Python benchmark: both draw from the same small generator in the
// same order, and scripts/bench compares their output byte for byte.
//
// - W1 table: a schema `users` and one data block of `records` rows of short values, about
//   a sixth of them empty; W1u is the same with about 5 % of the names non-ASCII.
// - W2 chatter: `messages` small messages, calls with 2 to 4 arguments and results with 2 or
//   3 columns and 1 to 3 records, one after the other.
// - W3 document: {"page":1,"orders":[...]} with `orders` orders, each with an id, a total, a
//   nested customer object and five line objects, as compact JSON text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/writer.h"

namespace tarvik::bench {

// A 31-bit linear congruential generator: cheap, and easy to repeat exactly in Python.
class Draws {
 public:
  explicit Draws(std::uint32_t seed) : state_(seed) {}
  std::size_t below(std::size_t bound) {
    state_ = (state_ * 1103515245u + 12345u) & 0x7FFFFFFFu;
    return (state_ >> 8) % bound;
  }

 private:
  std::uint32_t state_;
};

template <class T, std::size_t N>
constexpr std::size_t count_of(const T (&)[N]) {
  return N;
}

inline constexpr std::string_view kNames[] = {
    "Ann", "Bob",  "Cara", "Dan",  "Eve",  "Finn", "Gus",  "Hana", "Ivo",  "Jill", "Kai",
    "Lena", "Max", "Nia",  "Otto", "Pia",  "Quin", "Rosa", "Sam",  "Tess", "Ugo",  "Vera",
    "Walt", "Xena", "Yuri", "Zoe", "Abel", "Bea",  "Cyd",  "Dora", "Emil", "Fay"};
inline constexpr std::string_view kWideNames[] = {"Zoë",    "José",     "Łukasz", "Søren",
                                                  "Jürgen", "François", "李娜",   "Ørjan"};
inline constexpr std::string_view kFunctions[] = {"get_weather", "find_user", "send_mail",
                                                  "list_files",  "add",       "search",
                                                  "book",        "convert"};
inline constexpr std::string_view kArgumentKeys[] = {"city",  "days",  "unit", "lang",
                                                     "limit", "query", "user", "page"};
inline constexpr std::string_view kColumns[] = {"id",    "name",  "temp", "sky",
                                                "count", "score", "city", "note"};
inline constexpr std::string_view kTypeWords[] = {"int", "str", "float", "any"};
inline constexpr std::string_view kWords[] = {"sunny", "rain", "Paris", "Oslo", "ok",  "done",
                                              "x",     "blue", "alpha", "beta", "42a", "n/a",
                                              "fog",   "Lima", "yes",   "no"};
inline constexpr std::string_view kCities[] = {"Oslo",  "Lima",  "Paris", "Quito",
                                               "Turin", "Accra", "Hanoi", "Perth"};

template <std::size_t N>
std::string_view pick(Draws& draws, const std::string_view (&words)[N]) {
  return words[draws.below(N)];
}

// W1 (or W1u with `non_ascii`): the schema and one data block of `records` rows.
inline std::string table_notation(std::size_t records = 100'000, bool non_ascii = false) {
  Draws draws(1);
  std::string out =
      "[SCHEMA:users]\n"
      "id:int|name:str|email:str|score:float|active:any|team:@teams.id\n"
      "[DATA]\n";
  out.reserve(records * 56);
  for (std::size_t i = 0; i < records; ++i) {
    const std::size_t name_index = draws.below(count_of(kNames));
    const bool wide = draws.below(20) == 0;
    const std::string_view wide_name = pick(draws, kWideNames);
    const std::string_view name = non_ascii && wide ? wide_name : kNames[name_index];
    std::string email;
    for (char c : kNames[name_index]) email += static_cast<char>(c | 0x20);  // ASCII lower
    email += std::to_string(draws.below(100)) + "@example.com";
    std::string score = std::to_string(draws.below(100));
    score += "." + std::to_string(draws.below(10));
    const std::string active = draws.below(2) == 1 ? "true" : "false";
    const std::string team = std::to_string(draws.below(50) + 1);
    std::string cells[] = {std::string(name), email, score, active, team};
    for (std::string& cell : cells) {
      if (draws.below(5) == 0) cell = "_";
    }
    out += std::to_string(i + 1);
    for (const std::string& cell : cells) {
      out += '|';
      out += cell;
    }
    out += '\n';
  }
  return out;
}

inline void append_call(std::string& out, Draws& draws) {
  const std::string_view function = pick(draws, kFunctions);
  const std::size_t count = 2 + draws.below(3);
  const std::size_t first_key = draws.below(count_of(kArgumentKeys));
  out += "[CALL]\n[";
  out += function;
  out += "]\n";
  for (std::size_t k = 0; k < count; ++k) {
    out += kArgumentKeys[(first_key + k) % count_of(kArgumentKeys)];
    out += ':';
    if (draws.below(2) == 0) {
      out += std::to_string(draws.below(1000));
    } else {
      out += pick(draws, kWords);
    }
    out += '\n';
  }
}

inline std::string cell_of_type(Draws& draws, std::string_view type_word) {
  if (type_word == "int") return std::to_string(draws.below(1000));
  if (type_word == "float") {
    std::string whole = std::to_string(draws.below(100));
    return whole + "." + std::to_string(draws.below(10));
  }
  return std::string(pick(draws, kWords));
}

inline void append_result(std::string& out, Draws& draws) {
  const std::size_t width = 2 + draws.below(2);
  const std::size_t first_column = draws.below(count_of(kColumns));
  std::string_view types[3];
  for (std::size_t k = 0; k < width; ++k) types[k] = pick(draws, kTypeWords);
  out += "[RESULT]\n[";
  for (std::size_t k = 0; k < width; ++k) {
    if (k > 0) out += '|';
    out += kColumns[(first_column + k) % count_of(kColumns)];
    out += ':';
    out += types[k];
  }
  out += "]\n";
  const std::size_t rows = 1 + draws.below(3);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t k = 0; k < width; ++k) {
      if (k > 0) out += '|';
      out += cell_of_type(draws, types[k]);
    }
    out += '\n';
  }
  const bool failed = draws.below(10) == 0;
  out += "[STATUS:str]\n";
  out += failed ? "ERROR\n[ERROR:str]\nnot found\n" : "SUCCESS\n[ERROR:str]\n";
}

// W2: calls and results in turn, `messages` in all, each followed by an empty line.
inline std::string chatter_notation(std::size_t messages = 1'000) {
  Draws draws(2);
  std::string out;
  for (std::size_t k = 0; k < messages; ++k) {
    if (k % 2 == 0) {
      append_call(out, draws);
    } else {
      append_result(out, draws);
    }
    out += '\n';
  }
  return out;
}

// A price in whole cents below `cents_bound`, as the double Python's division gives.
inline void append_price(std::string& out, Draws& draws, std::size_t cents_bound) {
  json::append_double(out, static_cast<double>(draws.below(cents_bound)) / 100);
}

// W3 as compact JSON text, members in the order Python's json.dumps writes them.
inline std::string orders_document(std::size_t orders = 10'000) {
  Draws draws(3);
  std::string out = "{\"page\":1,\"orders\":[";
  out.reserve(orders * 320);
  for (std::size_t i = 0; i < orders; ++i) {
    if (i > 0) out += ',';
    std::string total;
    append_price(total, draws, 100'000);
    const std::string_view name = pick(draws, kNames);
    const std::string_view city = pick(draws, kCities);
    out += "{\"id\":" + std::to_string(i + 1) + ",\"total\":" + total;
    out += ",\"customer\":{\"name\":\"";
    out += name;
    out += "\",\"city\":\"";
    out += city;
    out += "\"},\"lines\":[";
    for (int k = 0; k < 5; ++k) {
      if (k > 0) out += ',';
      const std::string sku = "SKU-" + std::to_string(draws.below(1000));
      const std::size_t qty = 1 + draws.below(5);
      out += "{\"sku\":\"" + sku + "\",\"qty\":" + std::to_string(qty) + ",\"price\":";
      append_price(out, draws, 10'000);
      out += '}';
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

}  // namespace tarvik::bench
