// Document JSON to notation: whole documents through read_json, document_to_messages and
// write_message (each message followed by an empty line), and the flattening operations.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "json/document.h"
#include "json/flatten_tape.h"
#include "json/record_tables.h"
#include "json/reader.h"
#include "writer/writer.h"

#include "document_support.h"

namespace tarvik::json {
namespace {

using test_support::notation_of;

// Every case below reads its JSON through the shared test helper, so all go through the same
// reader.
Value read(std::string_view json) { return test_support::read_document(json); }

// A document that gives no messages yields "", as in ObjectWithoutArrays, and each message that is
// given ends in "\n\n" in the expected strings.
std::string notation_of(std::string_view json) {
  return notation_of(document_to_messages(read(json)));
}

// `name` is used as the gtest parameter name, so it must be letters, digits and underscores, and
// unique within a suite.
struct FlattenCase {
  const char* name;
  std::string_view document;
  std::string_view notation;
};

// gtest prints a failing parameter with this, so the case name shows instead of the struct's
// bytes.
void PrintTo(const FlattenCase& c, std::ostream* os) { *os << c.name; }

class DocumentToNotationTest : public ::testing::TestWithParam<FlattenCase> {};

TEST_P(DocumentToNotationTest, GivesNotation) {
  // The whole text is compared exactly, so any change to schema order, IDs, column order or blank
  // lines fails the case.
  EXPECT_EQ(notation_of(GetParam().document), GetParam().notation);
}

// In ArrayWithSibling the scalar "page" goes into a table "users_parent" with ID 1, and each
// user's record links to it through the "@users_parent.ID" column: "1|1|Ann". In
// CallArgumentsAsText the arguments are expected sorted by key (a, b, m), with non-text values
// written as their JSON text.
const FlattenCase kWorkedExamples[] = {
    {"CallArgumentsAsText", R"({"call":{"function":"add","arguments":{"b":2,"a":"1","m":{"x":true}}}})",
     "[CALL]\n[add]\na:1\nb:2\nm:{\"x\":true}\n\n"},
    {"EmptyCall", R"({"call":{}})", "[CALL]\n[Unknown]\n\n"},
    {"ResultWithError", R"({"result":{"status":"ERROR","error":"bad","data":[{"n":1,"s":"x"},{"n":2.5}]}})",
     "[RESULT]\n[n:int|s:str]\n1|x\n2.5|_\n[STATUS:str]\nERROR\n[ERROR:str]\nbad\n\n"},
    {"ArrayOfObjects", R"({"users":[{"name":"Ann"},{"name":"Bob"}]})",
     "[SCHEMA:users]\nID:int|name:str\n\n[DATA]\n1|Ann\n2|Bob\n\n"},
    {"ArrayWithSibling", R"({"page":1,"users":[{"name":"Ann"}]})",
     "[SCHEMA:users_parent]\nID:int|page:int\n\n[DATA]\n1|1\n\n"
     "[SCHEMA:users]\nID:int|@users_parent.ID:int|name:str\n\n[DATA]\n1|1|Ann\n\n"},
    {"Resource", R"({"apiVersion":"x1","kind":"Pod","spec":{"image":"x","replicas":2}})",
     "[SCHEMA:Pod]\nID:int|image:str|replicas:int\n\n[DATA]\n1|x|2\n\n"},
    {"ObjectWithoutArrays", R"({"user":{"name":"Ann"}})", ""},
    {"GroupWithParent", R"({"id":7,"lines":[{"sku":"x","qty":2},{"sku":"y"}]})",
     "[SCHEMA:lines_parent]\nID:int|id:int\n\n[DATA]\n1|7\n\n"
     "[SCHEMA:lines]\nID:int|@lines_parent.ID:int|qty:int|sku:str\n\n[DATA]\n1|1|2|x\n2|1|_|y\n\n"},
    {"GroupInsideObject", R"({"id":7,"order":{"lines":[{"sku":"x"}]}})",
     "[SCHEMA:order_parent]\nID:int|id:int\n\n[DATA]\n1|7\n\n"
     "[SCHEMA:lines]\nID:int|@order_parent.ID:int|sku:str\n\n[DATA]\n1|1|x\n\n"},
};
// The lambda names each instance after its case, e.g.
// "WorkedExamples/DocumentToNotationTest.GivesNotation/EmptyCall".
INSTANTIATE_TEST_SUITE_P(WorkedExamples, DocumentToNotationTest,
                         ::testing::ValuesIn(kWorkedExamples),
                         [](const auto& test) { return std::string(test.param.name); });

// A result with no columns, no records, SUCCESS and no error text; the final "\n" after
// "[ERROR:str]\n" is the empty line that follows each message.
const std::string_view kEmptyResult = "[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n";

// Call and result documents.
const FlattenCase kCallsAndResults[] = {
    {"TopLevelArray", R"([{"a":1}])", ""},
    {"TopLevelNumber", "7", ""},
    {"TopLevelString", R"("x")", ""},
    {"TopLevelNull", "null", ""},
    {"TopLevelTrue", "true", ""},
    {"EmptyObject", "{}", ""},
    {"CallWinsOverEverything", R"({"result":{"data":[{"a":1}]},"call":{"function":"f"},"xs":[{"a":1}]})",
     "[CALL]\n[f]\n\n"},
    {"CallWithoutUsableMembers", R"({"call":{"function":5,"arguments":[1]}})", "[CALL]\n[Unknown]\n\n"},
    {"CallThatIsNotAnObject", R"({"call":"f"})", "[CALL]\n[Unknown]\n\n"},
    {"ArgumentKindsAsText",
     R"({"call":{"function":"f","arguments":{"n":null,"d":2.0,"l":[1,"a"],"s":"","u":"\u00e9"}}})",
     "[CALL]\n[f]\nd:2.0\nl:[1,\"a\"]\nn:null\ns:\nu:\xc3\xa9\n\n"},
    {"StatusErrorInOtherCaseIsSuccess", R"({"result":{"status":"Error"}})", kEmptyResult},
    {"StatusLowerErrorIsSuccess", R"({"result":{"status":"error"}})", kEmptyResult},
    {"StatusSuccessWord", R"({"result":{"status":"SUCCESS"}})", kEmptyResult},
    {"StatusNull", R"({"result":{"status":null}})", kEmptyResult},
    {"StatusNumber", R"({"result":{"status":1}})", kEmptyResult},
    {"ErrorThatIsNotTextIsDropped", R"({"result":{"status":"ERROR","error":5}})",
     "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\n\n"},
    {"ErrorNullIsDropped", R"({"result":{"error":null}})", kEmptyResult},
    {"ErrorWithSuccess", R"({"result":{"error":"note"}})",
     "[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\nnote\n\n"},
    {"DataObject", R"({"result":{"data":{"a":1}}})", kEmptyResult},
    {"DataEmpty", R"({"result":{"data":[]}})", kEmptyResult},
    {"ResultNotAnObject", R"({"result":[1]})", kEmptyResult},
    {"RowsFollowFirstRowColumns", R"({"result":{"data":[{"a":1,"b":"x"},{"b":"y","c":3},5,{"a":true,"b":null}]}})",
     "[RESULT]\n[a:int|b:str]\n1|x\n_|y\n\ntrue|null\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"},
    {"IdColumnIsKept", R"({"result":{"data":[{"ID":5,"v":1.5}]}})",
     "[RESULT]\n[ID:int|v:float]\n5|1.5\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"},
    {"NestedValuesInRows", R"({"result":{"data":[{"o":{"k":1},"l":[{"m":1},{"m":2}],"e":[],"n":[1]}]}})",
     "[RESULT]\n[e:str|l:@l.ID|n:str|o:@o.ID]\n[]|1|[1]|1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
     "[SCHEMA:o]\nID:int|k:int\n\n[DATA]\n1|1\n\n[SCHEMA:l]\nID:int|m:int\n\n[DATA]\n1|1\n2|2\n\n"},
    {"ResultIgnoresDataMembers", R"({"result":{},"xs":[{"a":1}],"apiVersion":"v"})", kEmptyResult},
};
// Only the exact text "ERROR" gives an error status: "Error", "error", null and 1 all give
// SUCCESS. In RowsFollowFirstRowColumns the columns come from the first row alone, so "c" is
// dropped, a missing "a" gives "_", and the non-object row 5 gives an empty line.
INSTANTIATE_TEST_SUITE_P(CallsAndResults, DocumentToNotationTest,
                         ::testing::ValuesIn(kCallsAndResults),
                         [](const auto& test) { return std::string(test.param.name); });

// General data documents and resource bodies.
const FlattenCase kDataDocuments[] = {
    {"StringHoldingObjectText", R"({"n":5,"wrap":"{\"items\":[{\"a\":1}]}"})",
     "[SCHEMA:wrap_parent]\nID:int|n:int\n\n[DATA]\n1|5\n\n"
     "[SCHEMA:items]\nID:int|@wrap_parent.ID:int|a:int\n\n[DATA]\n1|1|1\n\n"},
    {"StringMemberIsSiblingOfOtherGroups", R"({"s":" {\"xs\":[{\"a\":1}]} ","ys":[{"b":2}]})",
     "[SCHEMA:xs]\nID:int|a:int\n\n[DATA]\n1|1\n\n"
     "[SCHEMA:ys_parent]\nID:int|s:str\n\n[DATA]\n1| {\"xs\":[{\"a\":1}]} \n\n"
     "[SCHEMA:ys]\nID:int|@ys_parent.ID:int|b:int\n\n[DATA]\n1|1|2\n\n"},
    {"StringHoldingArrayTextIsIgnored", R"({"s":"[{\"a\":1}]"})", ""},
    {"FunctionsArrayIsData", R"({"functions":[{"name":"f"}]})",
     "[SCHEMA:functions]\nID:int|name:str\n\n[DATA]\n1|f\n\n"},
    {"OtherArraysAreIgnored", R"({"a":[1,2],"b":[],"c":{"d":[1]},"e":[5,{"x":1}]})", ""},
    {"OnlyArraysOfAnObjectMemberAreGroups", R"({"o":{"inner":{"xs":[{"a":1}]},"ys":[{"b":1}]}})",
     "[SCHEMA:ys]\nID:int|b:int\n\n[DATA]\n1|1\n\n"},
    {"SiblingTypes", R"({"f":1.5,"i":2,"s":"t","b":true,"z":null,"o":{"k":1},"l":[1],"xs":[{"a":1}]})",
     "[SCHEMA:xs_parent]\nID:int|b:str|f:float|i:int|s:str|z:str\n\n[DATA]\n1|true|1.5|2|t|null\n\n"
     "[SCHEMA:xs]\nID:int|@xs_parent.ID:int|a:int\n\n[DATA]\n1|1|1\n\n"},
    {"TwoGroupsUnderOneKeyTakeOneParentEach", R"({"n":1,"g":{"a":[{"x":1}],"b":[{"y":2}]}})",
     "[SCHEMA:g_parent]\nID:int|n:int\n\n[DATA]\n1|1\n2|1\n\n"
     "[SCHEMA:a]\nID:int|@g_parent.ID:int|x:int\n\n[DATA]\n1|1|1\n\n"
     "[SCHEMA:b]\nID:int|@g_parent.ID:int|y:int\n\n[DATA]\n1|2|2\n\n"},
    {"ResourceWithoutKindIsRoot", R"({"apiVersion":"v1","spec":{"a":1}})",
     "[SCHEMA:root]\nID:int|a:int\n\n[DATA]\n1|1\n\n"},
    {"ResourceSpecNotAnObject", R"({"apiVersion":"v1","kind":"K","spec":3})",
     "[SCHEMA:K]\nID:int|apiVersion:str|kind:str|spec:int\n\n[DATA]\n1|v1|K|3\n\n"},
    {"ResourceKindNotText", R"({"apiVersion":null,"kind":5})",
     "[SCHEMA:root]\nID:int|apiVersion:str|kind:int\n\n[DATA]\n1|null|5\n\n"},
    {"ResourceEmptyKind", R"({"apiVersion":1,"kind":"","spec":{}})", "[SCHEMA:]\nID:int\n\n[DATA]\n1\n\n"},
    // Step by step: the array inside "spec" is a group first, then again an item of the resource.
    {"ResourceArraysAreFlattenedByBothSteps", R"({"apiVersion":"v","kind":"K","spec":{"xs":[{"a":1}]}})",
     "[SCHEMA:spec_parent]\nID:int|apiVersion:str|kind:str\n\n[DATA]\n1|v|K\n\n"
     "[SCHEMA:xs]\nID:int|@spec_parent.ID:int|a:int\n\n[DATA]\n1|1|1\n2|1|1\n\n"
     "[SCHEMA:K]\nID:int|xs:@xs.ID\n\n[DATA]\n1|2\n\n"},
};
// A string whose text is an object is read and its arrays become groups (StringHoldingObjectText),
// while a string holding array text stays a plain cell. In ResourceArraysAreFlattenedByBothSteps
// the "xs" table gets two records, one per step, and the resource's cell names the second.
INSTANTIATE_TEST_SUITE_P(DataDocuments, DocumentToNotationTest, ::testing::ValuesIn(kDataDocuments),
                         [](const auto& test) { return std::string(test.param.name); });

// Schema inference, cells, IDs and the order of schemas.
const FlattenCase kInference[] = {
    {"ObjectWithoutMembers", R"({"apiVersion":"v","kind":"E","spec":{}})", "[SCHEMA:E]\nID:int\n\n[DATA]\n1\n\n"},
    {"IdMemberOfObjectIsDropped", R"({"apiVersion":"v","kind":"K","spec":{"ID":99,"a":1}})",
     "[SCHEMA:K]\nID:int|a:int\n\n[DATA]\n1|1\n\n"},
    {"PlainArraysAreText", R"({"apiVersion":"v","kind":"K","spec":{"e":[],"n":[1,2],"m":[1,{"a":1}]}})",
     "[SCHEMA:K]\nID:int|e:str|m:str|n:str\n\n[DATA]\n1|[]|[1,{\"a\":1}]|[1,2]\n\n"},
    {"ScalarTypesAndCells",
     R"({"apiVersion":"v","kind":"K","spec":{"t":true,"f":false,"z":null,"i":3,"d":3.0,"n":-4,"s":"x y","big":1e20}})",
     "[SCHEMA:K]\nID:int|big:float|d:float|f:str|i:int|n:int|s:str|t:str|z:str\n\n"
     "[DATA]\n1|1e+20|3.0|false|3|-4|x y|true|null\n\n"},
    {"GroupElementIdIsUsedWithoutCounting", R"({"xs":[{"ID":10,"a":1},{"a":2},{"ID":"k","a":3},{"a":4}]})",
     "[SCHEMA:xs]\nID:int|a:int\n\n[DATA]\n10|1\n1|2\nk|3\n2|4\n\n"},
    {"LaterElementsFollowTheFirstElementsColumns", R"({"xs":[{"a":1,"b":2},{"b":3,"c":4},5,{"a":{"k":1}}]})",
     "[SCHEMA:xs]\nID:int|a:int|b:int\n\n[DATA]\n1|1|2\n2|_|3\n3|1|_\n\n"
     "[SCHEMA:a]\nID:int|k:int\n\n[DATA]\n1|1\n\n"},
    {"NestedObjectBeforeParentArraysAfter", R"({"xs":[{"o":{"k":1},"ys":[{"b":1}]}],"n":0})",
     "[SCHEMA:xs_parent]\nID:int|n:int\n\n[DATA]\n1|0\n\n"
     "[SCHEMA:o]\nID:int|k:int\n\n[DATA]\n1|1\n\n"
     "[SCHEMA:xs]\nID:int|@xs_parent.ID:int|o:@o.ID|ys:@ys.ID\n\n[DATA]\n1|1|1|1\n\n"
     "[SCHEMA:ys]\nID:int|@xs.ID:int|b:int\n\n[DATA]\n1|1|1\n\n"},
    {"CountersSpanGroups", R"({"a":[{"o":{"x":1}}],"b":[{"o":{"x":2}}]})",
     "[SCHEMA:o]\nID:int|x:int\n\n[DATA]\n1|1\n2|2\n\n"
     "[SCHEMA:a]\nID:int|o:@o.ID\n\n[DATA]\n1|1\n\n[SCHEMA:b]\nID:int|o:@o.ID\n\n[DATA]\n1|2\n\n"},
};
// Numbers with a fraction or exponent are typed float and keep their form ("3.0", "1e+20"), while
// true, false and null are str. An element's own "ID" is used as it is and takes nothing from the
// counter, so IDs 10, none, "k", none give 10, 1, k, 2.
INSTANTIATE_TEST_SUITE_P(Inference, DocumentToNotationTest, ::testing::ValuesIn(kInference),
                         [](const auto& test) { return std::string(test.param.name); });

// Every object becomes exactly one record, and every cell names the record of its object.
const FlattenCase kOneRecordPerObject[] = {
    // An object member of the first element is flattened once, while the columns are inferred;
    // a later object of the label keeps the stored schema.
    {"FirstElementObjectOnce", R"({"xs":[{"o":{"a":1}},{"o":{"c":2,"b":"x"}}]})",
     "[SCHEMA:o]\nID:int|a:int\n\n[DATA]\n1|1\n2|x|2\n\n"
     "[SCHEMA:xs]\nID:int|o:@o.ID\n\n[DATA]\n1|1\n2|2\n\n"},
    // Arrays of objects inside elements are flattened once, linked to their element.
    {"ElementArraysOnceWithLink", R"({"orders":[{"lines":[{"sku":"x"},{"sku":"y"}]},{"lines":[{"sku":"z"}]}]})",
     "[SCHEMA:orders]\nID:int|lines:@lines.ID\n\n[DATA]\n1|1\n2|3\n\n"
     "[SCHEMA:lines]\nID:int|@orders.ID:int|sku:str\n\n[DATA]\n1|1|x\n2|1|y\n3|2|z\n\n"},
    {"LaterElementExtraArrayWithLink", R"({"xs":[{"a":1},{"a":2,"ys":[{"b":1},7,{"b":2}]}]})",
     "[SCHEMA:xs]\nID:int|a:int\n\n[DATA]\n1|1\n2|2\n\n"
     "[SCHEMA:ys]\nID:int|@xs.ID:int|b:int\n\n[DATA]\n1|2|1\n2|2|2\n\n"},
    {"ElementOwnIdLinksItsItems", R"({"xs":[{"ID":"k7","ys":[{"b":1}]}]})",
     "[SCHEMA:xs]\nID:int|ys:@ys.ID\n\n[DATA]\nk7|1\n\n"
     "[SCHEMA:ys]\nID:int|@xs.ID:int|b:int\n\n[DATA]\n1|k7|1\n\n"},
    {"ObjectIdOfElementIsItsText", R"({"xs":[{"ID":{"k":1},"ys":[{"b":1}]}]})",
     "[SCHEMA:xs]\nID:int|ys:@ys.ID\n\n[DATA]\n{\"k\":1}|1\n\n"
     "[SCHEMA:ys]\nID:int|@xs.ID:int|b:int\n\n[DATA]\n1|{\"k\":1}|1\n\n"},
    {"ColumnNamedLikeParentLinkFlattensOnce", R"({"n":1,"xs":[{"@xs_parent.ID":[{"b":1}]}]})",
     "[SCHEMA:xs_parent]\nID:int|n:int\n\n[DATA]\n1|1\n\n"
     "[SCHEMA:xs]\nID:int|@xs_parent.ID:int|@xs_parent.ID:@@xs_parent.ID.ID\n\n[DATA]\n1|1|1\n\n"
     "[SCHEMA:@xs_parent.ID]\nID:int|@xs.ID:int|b:int\n\n[DATA]\n1|1|1\n\n"},
    // An object member of the first result row is flattened once, for the columns.
    {"FirstResultRowObjectOnce", R"({"result":{"data":[{"u":{"name":"Ann"}},{"u":{"name":"Bob"}},{"u":"x"}]}})",
     "[RESULT]\n[u:@u.ID]\n1\n2\nx\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
     "[SCHEMA:u]\nID:int|name:str\n\n[DATA]\n1|Ann\n2|Bob\n\n"},
    // A first row that is not an object gives no columns and an empty record per row.
    {"ResultFirstRowNotAnObject", R"({"result":{"data":[1,{"a":1}]}})",
     "[RESULT]\n[]\n\n\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"},
    // An object inside an object of the same label takes the next ID first; the outer cell
    // still names the outer object.
    {"SameLabelNestedObject", R"({"apiVersion":"v","kind":"K","spec":{"a":{"a":{"x":1}}}})",
     "[SCHEMA:a]\nID:int|x:int\n\n[DATA]\n2|1\n1|2\n\n[SCHEMA:K]\nID:int|a:@a.ID\n\n[DATA]\n1|1\n\n"},
    // Items of an earlier member's array take IDs of the label first; the later member's
    // cell still names its own first item.
    {"ArrayCellNamesItsOwnFirstItem", R"({"result":{"data":[{"r":{"a":[{"t":[{"n":1}]}],"t":[{"n":2}]}}]}})",
     "[RESULT]\n[r:@r.ID]\n1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
     "[SCHEMA:r]\nID:int|a:@a.ID|t:@t.ID\n\n[DATA]\n1|1|2\n\n"
     "[SCHEMA:a]\nID:int|@r.ID:int|t:@t.ID\n\n[DATA]\n1|1|1\n\n"
     "[SCHEMA:t]\nID:int|@a.ID:int|n:int\n\n[DATA]\n1|1|1\n2|1|2\n\n"},
    // A member object under the parent's label takes a parent ID; the elements still link
    // to their own parent record.
    {"ParentLinkNamesOwnParentRecord", R"({"n":1,"xs":[{"xs_parent":{"q":1}},{"a":2}]})",
     "[SCHEMA:xs_parent]\nID:int|n:int\n\n[DATA]\n1|1\n2|1\n\n"
     "[SCHEMA:xs]\nID:int|@xs_parent.ID:int|xs_parent:@xs_parent.ID\n\n[DATA]\n1|1|2\n2|1|_\n\n"},
};
INSTANTIATE_TEST_SUITE_P(OneRecordPerObject, DocumentToNotationTest,
                         ::testing::ValuesIn(kOneRecordPerObject),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------
// The operations on their own.

// The tables of one conversion over one document, shown as notation.
struct Flattening {
  // `value` is declared before `document` and members are built in declaration order, so the tape
  // is built from a value that has already been read.
  explicit Flattening(std::string_view json) : value(read(json)), document(value) {}

  const DocumentTape& tape() const { return document; }
  const TapeNode& root() const { return tape().root(); }
  // Writes what the tables hold at the moment of the call, so a test can check them after any
  // sequence of operations.
  std::string stored_notation() const {
    std::vector<AgentMessage> messages;
    append_tables_messages(messages, tables);
    return notation_of(messages);
  }

  Value value;
  DocumentTape document;  // every array laid out in place
  RecordTables tables{RecordTables::Form::Cells};
};

TEST(FlattenObject, WorkedExample) {
  Flattening f(
      R"({"name":"Ann","age":30,"address":{"city":"Oslo"},"pets":[{"kind":"cat"},{"kind":"dog"}]})");
  // Flattening the root with no parent link returns the ID of its own record, "1".
  EXPECT_EQ(flatten_object(f.tables, f.tape(), "root", f.root(), std::nullopt), "1");
  // "address" is stored before "root" because the root's cell must name the address record, while
  // "pets" comes after, linked through "@root.ID".
  EXPECT_EQ(f.stored_notation(),
            "[SCHEMA:address]\nID:int|city:str\n\n[DATA]\n1|Oslo\n\n"
            "[SCHEMA:root]\nID:int|address:@address.ID|age:int|name:str|pets:@pets.ID\n\n"
            "[DATA]\n1|1|30|Ann|1\n\n"
            "[SCHEMA:pets]\nID:int|@root.ID:int|kind:str\n\n[DATA]\n1|1|cat\n2|1|dog\n\n");
  // The counters go on from where the objects left them.
  EXPECT_EQ(f.tables.take_id(f.tables.table("root")), "2");
  // Root took ID 1, so its next is "2"; pets took 1 and 2, so its next is "3".
  EXPECT_EQ(f.tables.take_id(f.tables.table("pets")), "3");
}

// Two documents flattened into one set of tables under the same label "t".
TEST(FlattenObject, TablesCarryAcrossCalls) {
  Flattening first(R"({"a":1})");
  Flattening second(R"({"b":"x","a":2})");
  // Only the first fixture's tables are used; the second supplies just its document.
  RecordTables& tables = first.tables;
  // The first call fixes the schema of "t", including the "@p.ID" column that comes from the
  // parent link, and returns ID "1".
  EXPECT_EQ(flatten_object(tables, first.tape(), "t", first.root(), TapeParentLink{"p", "9"}),
            "1");
  // The second record takes ID "2" from the same counter, and no new schema for "t" appears in the
  // expected text.
  EXPECT_EQ(flatten_object(tables, second.tape(), "t", second.root(), std::nullopt), "2");
  EXPECT_EQ(first.stored_notation(),
            "[SCHEMA:t]\nID:int|@p.ID:int|a:int\n\n[DATA]\n1|9|1\n2|2|x\n\n");
}

TEST(FlattenArrayGroup, IgnoresKeysThatHoldNoObjectArray) {
  Flattening f(R"({"n":1,"xs":[1,{"a":1}],"ys":[]})");
  // Siblings are noted before any group is flattened, as in the whole-document path.
  note_siblings(f.tables, f.tape(), f.root());
  // "xs" has a non-object first item, "ys" is empty and "zs" is missing, so none of them holds an
  // array of objects.
  for (std::string_view key : {"xs", "ys", "zs"}) {
    flatten_array_group(f.tables, f.tape(), key, f.root(), key);
  }
  // Not even a parent table for the sibling "n" is stored when no group is flattened.
  EXPECT_TRUE(f.tables.stored().empty());
  EXPECT_EQ(f.stored_notation(), "");
}

// ---------------------------------------------------------------------------------------------
// Deep input: the reader allows 127 open arrays and objects, and flattening follows them.

std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(FlattenDepth, DeepestObjectsFlatten) {
  // The document, its spec and 125 objects nested below: 127 levels.
  const std::string text = R"({"apiVersion":"v","spec":)" + repeat(R"({"a":)", 125) + "{}" +
                           std::string(125, '}') + "}";
  // The "a" table and the resource table, each as a schema and a data message.
  auto messages = document_to_messages(read(text));
  ASSERT_EQ(messages.size(), 4u);
  const auto& records = std::get<DataBlock>(messages[1]).records;
  // One record per nested "a" object, all 125 of them.
  ASSERT_EQ(records.size(), 125u);
  EXPECT_EQ(records.front(), (Record{"125"}));  // the innermost object is stored first
  // IDs are taken from the outside in, so the outermost object is 1 and its "a" cell names 2,
  // while the innermost "{}" takes 125 and has only its ID cell.
  EXPECT_EQ(records.back(), (Record{"1", "2"}));
  // The resource record: ID 1, with its "a" cell naming the outermost object.
  EXPECT_EQ(std::get<DataBlock>(messages[3]).records, (std::vector<Record>{{"1", "1"}}));
}

TEST(FlattenDepth, DeepestArraysOfObjectsFlatten) {
  // {"x":[{"x":[ ... {} ... ]}]}: 63 arrays inside 64 objects, 127 levels.
  const std::string text = repeat(R"({"x":[)", 63) + "{}" + repeat("]}", 63);
  auto messages = document_to_messages(read(text));
  // One table, "x", since the outer object has no other members and so no parent table.
  ASSERT_EQ(messages.size(), 2u);
  const auto& records = std::get<DataBlock>(messages[1]).records;
  // One record per array, each array holding one object.
  ASSERT_EQ(records.size(), 63u);
  // An item's record is stored before its own items are flattened; the group element's
  // record only once its cells are known, so it comes last and names its first item.
  EXPECT_EQ(records.front(), (Record{"2", "1", "3"}));
  // The innermost element "{}" has ID 63 and links to item 62, with no "x" cell of its own.
  EXPECT_EQ(records[61], (Record{"63", "62"}));
  // The outermost element has ID 1 and names its first item 2; it has no parent link column.
  EXPECT_EQ(records.back(), (Record{"1", "2"}));
}

}  // namespace
}  // namespace tarvik::json
