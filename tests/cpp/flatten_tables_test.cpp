// The flattening into record tables: notation written straight from the tables must be the
// text of the messages the same tables give, and arrays of objects read one item at a time
// (deferred) must flatten exactly as arrays held whole.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "json/document.h"
#include "json/document_tape.h"
#include "json/reader.h"
#include "json/value_tape.h"
#include "writer/writer.h"

#include "document_support.h"

namespace tarvik::json {
namespace {

using test_support::notation_of;

Value read(std::string_view json) { return test_support::read_document(json); }

std::string direct_notation(const DocumentTape& tape) {
  TextBuffer out;
  append_document_notation(out, tape);
  return std::string(out.view());
}

// Serves the items of the document's arrays of objects from a second tape per item, as the
// Python module does, and can refuse item `fail_at` of every array.
class ValueItemReader : public ItemReader {
 public:
  explicit ValueItemReader(std::size_t fail_at = SIZE_MAX) : fail_at_(fail_at) {}

  const DocumentTape* read_item(const TapeNode& array, std::size_t index) override {
    ++reads;
    if (index == fail_at_) return nullptr;
    const Value& item = static_cast<const Array*>(array.source)->at(index);
    item_.clear();
    item_.append(item);
    return &item_;
  }
  int reads = 0;

 private:
  std::size_t fail_at_;
  DocumentTape item_;
};

struct TableCase {
  const char* name;
  std::string_view document;
  bool has_deferred_arrays = false;  // arrays of objects where array groups find them
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

// Documents that are read whole: a call, a result, a resource body.
const TableCase kWholeDocuments[] = {
    {"Call",
     R"({"call":{"function":"f","arguments":{"b":[1,{"x":null}],"a":"t"}},"xs":[{"a":1}]})"},
    {"Result",
     R"({"result":{"status":"ERROR","data":[{"n":1,"o":{"p":2},"l":[{"q":1},{"q":2}]},7,)"
     R"({"n":2.5}]}})"},
    {"ArrayCellsWaitForTheirItems",
     R"({"apiVersion":"v","spec":{"a":[{"a":[{"b":1}],"c":{"a":[{"d":2}]}}],"z":[{"y":1}]}})"},
    {"IdMemberHoldsItems", R"({"apiVersion":"v","kind":"k","spec":{"ID":[{"n":1}],"m":2}})"},
};

// Data documents, whose arrays of objects may be read one item at a time.
const TableCase kDataDocuments[] = {
    {"Orders",
     R"({"page":1,"orders":[{"id":1,"total":2.5,"customer":{"name":"A"},)"
     R"("lines":[{"sku":"x","qty":1}]},)"
     R"({"id":2,"total":1e20,"customer":{"name":"B"},"lines":[{"sku":"y"},{"sku":"z","qty":3}]}]})",
     true},
    {"GroupsInsideObjectMember",
     R"({"n":"x","g":{"a":[{"ID":"7","k":[{"v":1}]},{"k":[{"v":2}],"extra":[{"w":3}]}],"b":[1]}})",
     true},
    {"ParentColumnNamedLikeAMember", R"({"n":1,"xs":[{"@xs_parent.ID":{"q":1}},{"a":2}]})", true},
    {"JsonTextMember", R"({"p":true,"t":"{\"rows\":[{\"a\":\"|\"},{\"a\":\"\"}]}"})"},
    {"LaterItemsNotObjects", R"({"xs":[{"a":[1,2]},3,"s",[{"b":1}],{"a":{"c":[]}}]})", true},
};

class FlattenTablesTest : public ::testing::TestWithParam<TableCase> {};
class DeferredArraysTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(FlattenTablesTest, NotationFromTablesIsTheMessagesText) {
  const Value document = read(GetParam().document);
  const std::string expected = notation_of(document_to_messages(document));
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(direct_notation(DocumentTape(document)), expected);
  EXPECT_EQ(direct_notation(ValueDocument(document).tape()), expected);
}

TEST_P(DeferredArraysTest, FlattenAsWholeOnes) {
  const Value document = read(GetParam().document);
  ASSERT_TRUE(defers_arrays(document));
  ValueItemReader reader;
  DocumentTape tape;
  tape.set_item_reader(&reader);
  append_deferring(tape, document, 0, false);
  EXPECT_EQ(direct_notation(tape), notation_of(document_to_messages(document)));
  EXPECT_EQ(reader.reads > 0, GetParam().has_deferred_arrays);
}

INSTANTIATE_TEST_SUITE_P(Whole, FlattenTablesTest, ::testing::ValuesIn(kWholeDocuments),
                         [](const auto& test) { return std::string(test.param.name); });
INSTANTIATE_TEST_SUITE_P(Data, FlattenTablesTest, ::testing::ValuesIn(kDataDocuments),
                         [](const auto& test) { return std::string(test.param.name); });
INSTANTIATE_TEST_SUITE_P(Data, DeferredArraysTest, ::testing::ValuesIn(kDataDocuments),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(DeferredArrays, ReadingStopsAtAnItemThatCannotBeRead) {
  const Value document = read(R"({"xs":[{"a":1},{"a":2},{"a":3}],"ys":[{"b":1}]})");
  ValueItemReader reader(1);
  DocumentTape tape;
  tape.set_item_reader(&reader);
  append_deferring(tape, document, 0, false);
  direct_notation(tape);
  // Items 0 and 1 of xs, then item 0 of ys (which is refused no more than any first item).
  EXPECT_EQ(reader.reads, 3);
}

TEST(DeferredArrays, ItemsAreNotHeldByTheDocumentTape) {
  const Value document = read(R"({"xs":[{"a":1}]})");
  DocumentTape tape;
  append_deferring(tape, document, 0, false);
  const TapeNode* xs = tape.find(tape.root(), "xs");
  ASSERT_NE(xs, nullptr);
  EXPECT_TRUE(xs->deferred);
  EXPECT_TRUE(tape.is_object_array(*xs));
  EXPECT_TRUE(tape.items(*xs).empty());
  // Without a reader an item cannot be read.
  EXPECT_EQ(tape.item(*xs, 0).second, nullptr);
}

}  // namespace
}  // namespace tarvik::json
