/*
 * Keeps flattened records grouped by label, one LabelTable each. A TextArena holds generated text,
 * such as IDs, in blocks that cells can view. A table keeps its records in one of two forms: as
 * cells with record end offsets, or as finished record lines plus waiting records whose cells may
 * still be set. The append functions write only tables that got a schema, in the order their
 * schemas were first stored, either as notation text or as schema and data messages.
 */
#include "json/record_tables.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <span>
#include <utility>

#include "writer/writer.h"

namespace tarvik::json {
namespace {

// Large enough that a document's IDs and numbers take a few blocks, small enough that a tiny
// document does not touch much fresh memory.
constexpr std::size_t kBlockSize = 64 * 1024;

// RecordLine writes the cells as one record line into out, and end() closes that line.
void append_line(TextBuffer& out, std::span<const std::string_view> cells) {
  RecordLine line(out);
  for (std::string_view cell : cells) line.add(cell);
  line.end();
}

// The finished lines, with each waiting record in its place.
void append_records(TextBuffer& out, const LabelTable& table) {
  // A waiting record's position is the size of lines when it was set aside, so the text before
  // that position is written first, then the record. For example, waiting records at 0 and 40 in
  // 100 bytes of lines give: record A, bytes 0 to 40, record B, then bytes 40 to 100.
  const std::string_view lines = table.lines.view();
  std::size_t done = 0;
  for (const WaitingRecord& record : table.waiting) {
    out.put(lines.substr(done, record.position - done));
    append_line(out, record.cells);
    done = record.position;
  }
  out.put(lines.substr(done));
}

// The cells of one cells-form record are table.cells[begin, end), where end is one of its
// record_ends and begin is the previous one.
Record record_at(const LabelTable& table, std::size_t begin, std::size_t end) {
  Record record;
  record.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) record.emplace_back(table.cells[i]);
  return record;
}

}  // namespace

// A block is at least kBlockSize and larger when n needs more, so one long text still fits in a
// single block. The rest of the old block goes unused, and the old block stays in blocks_, so
// views into it remain valid.
void TextArena::add_block(std::size_t n) {
  const std::size_t size = std::max(n, kBlockSize);
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
  cursor_ = blocks_.back().get();
  limit_ = cursor_ + size;
}

std::string_view TextArena::copy(std::string_view text) {
  char* at = room(text.size());
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return commit(at + text.size());
}

// The first call for a label makes an empty table and later calls return it. The map key views
// added.label, the table's own copy, rather than the caller's text.
LabelTable& RecordTables::table(std::string_view label) {
  auto found = by_label_.find(label);
  if (found != by_label_.end()) return *found->second;
  LabelTable& added = tables_.emplace_back();
  added.label = std::string(label);
  by_label_.emplace(added.label, &added);
  return added;
}

// Only the first schema given to a table counts. Later calls change nothing, so stored_ lists each
// table once, in first-schema order.
void RecordTables::store_schema(LabelTable& table, std::vector<SchemaField> fields) {
  if (table.has_schema) return;
  table.has_schema = true;
  table.fields = std::move(fields);
  stored_.push_back(&table);
}

// Each label counts its own IDs. For example, next_id 7 yields "7" and leaves 8, and the count
// after INT32_MAX wraps to INT32_MIN. The ID's decimal text is written into arena room, and only
// the written characters are committed.
std::string_view RecordTables::take_id(LabelTable& table) {
  const std::int32_t id = table.next_id;
  // Counting wraps instead of overflowing; two thousand million objects of one label do not
  // fit in memory anyway.
  table.next_id = static_cast<std::int32_t>(static_cast<std::uint32_t>(id) + 1u);
  constexpr std::size_t kRoom = 12;  // "-2147483648"
  char* at = arena_.room(kRoom);
  return arena_.commit(std::to_chars(at, at + kRoom, id).ptr);
}

// The record's cells are the pending_ entries from start on. Cutting pending_ back to start keeps
// the cells of an enclosing record that is still being gathered. The index is the first cell's
// offset in cells form, or the slot in waiting. A record written straight to lines returns index
// 0.
RecordRef RecordTables::finish_record(LabelTable& table, std::size_t start, bool will_change) {
  const std::span<const std::string_view> cells(pending_.data() + start, pending_.size() - start);
  RecordRef record{0};
  if (form_ == Form::Cells) {
    record.index = table.cells.size();
    table.cells.insert(table.cells.end(), cells.begin(), cells.end());
    table.record_ends.push_back(table.cells.size());
  } else if (will_change) {
    record.index = table.waiting.size();
    table.waiting.push_back({table.lines.size(), {cells.begin(), cells.end()}});
  } else {
    append_line(table.lines, cells);
  }
  pending_.resize(start);
  return record;
}

// slot counts from the record's first cell. In line form, record must come from finish_record with
// will_change set, because only waiting records can be changed.
void RecordTables::set_cell(LabelTable& table, RecordRef record, std::size_t slot,
                            std::string_view cell) {
  if (form_ == Form::Cells) {
    table.cells[record.index + slot] = cell;
  } else {
    table.waiting[record.index].cells[slot] = cell;
  }
}

void append_tables_notation(TextBuffer& out, const RecordTables& tables) {
  std::size_t size = 0;
  // The estimate adds 64 bytes per table for its schema and data header on top of its finished
  // lines.
  for (const LabelTable* table : tables.stored()) size += table->lines.size() + 64;
  out.expect(size);
  std::string schema;
  for (const LabelTable* table : tables.stored()) {
    schema.clear();
    append_message(schema, SchemaBlock{0, table->label, table->fields});
    schema += '\n';
    append_data_header(schema);
    out.put(schema);
    append_records(out, *table);
    out.put('\n');
  }
}

// Rebuilds each record from cells and record_ends, so it reads only cells-form storage. A table in
// line form gets a data block with no records.
void append_tables_messages(std::vector<AgentMessage>& messages, const RecordTables& tables) {
  for (const LabelTable* table : tables.stored()) {
    messages.emplace_back(SchemaBlock{0, table->label, table->fields});
    DataBlock data{table->label, {}};
    data.records.reserve(table->record_ends.size());
    std::size_t begin = 0;
    for (std::size_t end : table->record_ends) {
      data.records.push_back(record_at(*table, begin, end));
      begin = end;
    }
    messages.emplace_back(std::move(data));
  }
}

}  // namespace tarvik::json
