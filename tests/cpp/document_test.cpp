// Notation to document JSON: whole texts through read_messages and messages_to_document,
// the cell rules on their own, and nesting that must stop (cycles, depth, long chains).
#include "json/document.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "json/cell_rules.h"
#include "json/nesting.h"
#include "json/writer.h"
#include "parser/parser.h"

namespace tarvik::json {
namespace {

// Reads the notation with a fresh Parser and writes the resulting document as JSON text. Each case
// is therefore judged by the exact written form, member order included. The expected strings list
// object members in sorted key order, e.g. {"dept":…,"id":1}.
std::string document_of(std::string_view notation) {
  auto messages = Parser{}.read_messages(notation);
  if (!messages) {
    // ADD_FAILURE is non-fatal, so the test goes on. The empty string returned here then also
    // fails the comparison, since every expected document is at least "{}".
    ADD_FAILURE() << "the notation did not read: " << messages.error().message();
    return {};
  }
  return write_json(messages_to_document(messages.value()));
}

// The same conversion for messages built by hand, skipping the reader, for shapes the notation
// cannot express.
std::string document_of(const std::vector<AgentMessage>& messages) {
  return write_json(messages_to_document(messages));
}

// One parameterised case: name labels the test, notation is the input text and document is the
// exact JSON expected. Both views point at string literals, which live for the whole run.
struct DocumentCase {
  const char* name;
  std::string_view notation;
  std::string_view document;
};

// Google Test calls this to print a failing parameter; printing only the name keeps long notation
// texts out of the failure message.
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class NotationToDocumentTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(NotationToDocumentTest, GivesDocument) {
  // Both fields come from the same parameter, so the notation is always compared with its own
  // expected document.
  EXPECT_EQ(document_of(GetParam().notation), GetParam().document);
}

// The worked examples: typed cells, references, children, functions, call and result.
const DocumentCase kWorkedExamples[] = {
    {"TypedCells",
     R"([SCHEMA:User]
id:int|name:str|score:float|tags:any
[DATA]
1|Ann|9.5|["a"]
2|Bob|n/a|x
)",
     R"({"User":[{"id":1,"name":"Ann","score":9.5,"tags":["a"]},{"id":2,"name":"Bob","score":"n/a","tags":"x"}]})"},
    {"Reference",
     R"([SCHEMA:Dept]
id:int|title:str
[DATA]
10|Sales
[SCHEMA:Emp]
id:int|dept:@Dept.id
[DATA]
1|10
2|99
)",
     R"({"Emp":[{"dept":{"id":10,"title":"Sales"},"id":1},{"dept":99,"id":2}]})"},
    {"Children",
     R"([SCHEMA:Order]
ID:int|total:float
[DATA]
1|5
[SCHEMA:Line]
ID:int|@Order.ID:int|sku:str
[DATA]
1|1|x
2|1|y
3|2|z
)",
     R"({"Order":[{"ID":1,"Line":[{"@Order.ID":1,"ID":1,"sku":"x"},{"@Order.ID":1,"ID":2,"sku":"y"}],"total":5.0}]})"},
    {"Functions",
     R"([FUNCTIONS]
[add]
DESC[Adds]
IN[a:int*|b:int]
OUT[sum:int]
)",
     R"({"functions":[{"description":"Adds","inputs":{"a":{"required":true,"type":"int"},"b":{"required":false,"type":"int"}},"name":"add","outputs":{"sum":"int"}}]})"},
    {"Call", "[CALL]\n[add]\na:1\nb:x y\n",
     R"({"call":{"arguments":{"a":"1","b":"x y"},"function":"add"}})"},
    {"ResultSuccess", "[RESULT]\n[sum:int]\n3\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
     R"({"result":{"data":[{"sum":3}],"error":null,"status":"SUCCESS"}})"},
    {"ResultError", "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\nboom\n",
     R"({"result":{"data":[],"error":"boom","status":"ERROR"}})"},
};
// The name generator turns each case name into the test name, so names must stay unique within a
// suite and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, NotationToDocumentTest,
                         ::testing::ValuesIn(kWorkedExamples),
                         [](const auto& test) { return std::string(test.param.name); });

// Which data sets are shown at the top, and how messages combine.
const DocumentCase kDataSets[] = {
    {"EmptyText", "", "{}"},
    {"OnlySchemas", "[SCHEMA:A]\nx:int\n[SCHEMA:B]\ny:str\n", "{}"},
    {"DataWithoutSchemaAddsNothing", "[DATA]\n1|2\n3\n", "{}"},
    {"SchemaWithEmptyDataShowsEmptyArray", "[SCHEMA:A]\nx:int\n[DATA]\n", R"({"A":[]})"},
    {"TwoDataBlocksOfOneLabelJoin", "[SCHEMA:A]\nx:int\n[DATA]\n1\n[CALL]\n[f]\n[DATA]\n2\n",
     R"({"A":[{"x":1},{"x":2}],"call":{"arguments":{},"function":"f"}})"},
    {"LaterSchemaShapesEveryRecord", "[SCHEMA:T]\na:int\n[DATA]\n7\n[SCHEMA:T]\nb:str\n[DATA]\nx\n",
     R"({"T":[{"b":7},{"b":"x"}]})"},
    {"ReferredDataSetIsNeverAtTop",
     "[SCHEMA:D]\nid:int\n[DATA]\n1\n2\n[SCHEMA:E]\nd:@D.id\n[DATA]\n1\n",
     R"({"E":[{"d":{"id":1}}]})"},
    {"DataSetReferringToItselfIsHidden", "[SCHEMA:N]\nid:int|next:@N.id\n[DATA]\n1|2\n", "{}"},
    {"ChildWithoutParentRecordIsShownNowhere",
     "[SCHEMA:P]\nID:int\n[DATA]\n1\n[SCHEMA:C]\nID:int|@P.ID:int\n[DATA]\n1|9\n",
     R"({"P":[{"ID":1}]})"},
    {"ChildOfUnknownParentIsShownNowhere", "[SCHEMA:C]\nID:int|@P.ID:int\n[DATA]\n1|1\n", "{}"},
    {"DataSetNamedCallGivesWayToCall", "[SCHEMA:call]\nx:int\n[DATA]\n1\n[CALL]\n[f]\n",
     R"({"call":{"arguments":{},"function":"f"}})"},
    {"DataSetNamedCallStaysWithoutCall", "[SCHEMA:call]\nx:int\n[DATA]\n1\n",
     R"({"call":[{"x":1}]})"},
    {"DataSetNamedResultGivesWayToResult",
     "[SCHEMA:result]\nx:int\n[DATA]\n1\n[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
     R"({"result":{"data":[],"error":null,"status":"SUCCESS"}})"},
    {"DataSetNamedFunctionsGivesWayToFunctions",
     "[SCHEMA:functions]\nx:int\n[DATA]\n1\n[FUNCTIONS]\n[f]\nDESC[]\nIN[]\nOUT[]\n",
     R"({"functions":[{"description":"","inputs":{},"name":"f","outputs":{}}]})"},
};
// These cases pin the top-level rules. Schemas alone add nothing, and data with no schema before
// it has no label and adds nothing. Data blocks of one label join. The last schema of a label
// shapes all its records: 7 under a:int, then b:str, becomes {"b":7}. A set referred to by another
// set or by itself is left out. A set named call, result or functions yields to the block of that
// name.
INSTANTIATE_TEST_SUITE_P(DataSets, NotationToDocumentTest, ::testing::ValuesIn(kDataSets),
                         [](const auto& test) { return std::string(test.param.name); });

// Nesting of references and children, and the links that do not nest.
const DocumentCase kNesting[] = {
    {"ReferenceMatchesFirstValueNotTheNamedField",
     "[SCHEMA:D]\nid:int|code:str\n[DATA]\n7|x\n[SCHEMA:E]\nd:@D.code\n[DATA]\n7\nx\n",
     R"({"E":[{"d":{"code":"x","id":7}},{"d":"x"}]})"},
    {"ReferenceUsesFirstMatchingRecord",
     "[SCHEMA:D]\nid:int|n:str\n[DATA]\n1|first\n1|second\n[SCHEMA:E]\nd:@D.id\n[DATA]\n1\n",
     R"({"E":[{"d":{"id":1,"n":"first"}}]})"},
    {"ReferenceToLabelWithoutRecordsKeepsCell",
     "[SCHEMA:E]\nd:@Nowhere.id|e:@Nowhere.id\n[DATA]\n5|a\n",
     R"({"E":[{"d":5,"e":"a"}]})"},
    {"ReferenceChainNestsTwice",
     "[SCHEMA:C]\nid:int|name:str\n[DATA]\n3|Oslo\n[SCHEMA:B]\nid:int|city:@C.id\n[DATA]\n2|3\n"
     "[SCHEMA:A]\nid:int|b:@B.id\n[DATA]\n1|2\n",
     R"({"A":[{"b":{"city":{"id":3,"name":"Oslo"},"id":2},"id":1}]})"},
    {"ChildrenOfAReferredRecordNest",
     "[SCHEMA:Team]\nID:int\n[DATA]\n1\n[SCHEMA:Member]\nID:int|@Team.ID:int\n[DATA]\n8|1\n"
     "[SCHEMA:Game]\nteam:@Team.ID\n[DATA]\n1\n",
     R"({"Game":[{"team":{"ID":1,"Member":[{"@Team.ID":1,"ID":8}]}}]})"},
    {"GrandchildrenNest",
     "[SCHEMA:A]\nID:int\n[DATA]\n1\n[SCHEMA:B]\nID:int|@A.ID:int\n[DATA]\n2|1\n"
     "[SCHEMA:C]\nID:int|@B.ID:int\n[DATA]\n3|2\n",
     R"({"A":[{"B":[{"@A.ID":1,"C":[{"@B.ID":2,"ID":3}],"ID":2}],"ID":1}]})"},
    {"ChildDataSetReplacesFieldOfItsName",
     "[SCHEMA:P]\nID:int|Kid:str\n[DATA]\n1|text\n2|kept\n[SCHEMA:Kid]\nID:int|@P.ID:int\n[DATA]\n5|1\n",
     R"({"P":[{"ID":1,"Kid":[{"@P.ID":1,"ID":5}]},{"ID":2,"Kid":"kept"}]})"},
    {"BackLinkCellIsConvertedWhateverItsType",
     "[SCHEMA:P]\nID:int\n[DATA]\n1\n[SCHEMA:C]\nID:int|@P.ID:str|@note:float\n[DATA]\n1|1|[1]\n",
     R"({"P":[{"C":[{"@P.ID":1,"@note":[1],"ID":1}],"ID":1}]})"},
    // The link column is the first @ field holding "<parent>." anywhere in its name.
    {"LinkColumnFoundBySubstring",
     "[SCHEMA:Order]\nID:int\n[DATA]\n1\n2\n[SCHEMA:Line]\nID:int|@XOrder.ID:int|@Order.ID:int\n"
     "[DATA]\n7|2|1\n",
     R"({"Order":[{"ID":1},{"ID":2,"Line":[{"@Order.ID":1,"@XOrder.ID":2,"ID":7}]}]})"},
    {"ChildWithTwoLinksToOneParentIsListedOnce",
     "[SCHEMA:P]\nID:int\n[DATA]\n1\n[SCHEMA:C]\nID:int|@P.ID:int|@P.ID2:int\n[DATA]\n4|1|1\n",
     R"({"P":[{"C":[{"@P.ID":1,"@P.ID2":1,"ID":4}],"ID":1}]})"},
    {"EmptyParentIdMatchesEmptyLink",
     "[SCHEMA:P]\nID:int\n[DATA]\n_\n[SCHEMA:C]\nID:int|@P.ID:int\n[DATA]\n4|_\n",
     R"({"P":[{"C":[{"@P.ID":"","ID":4}],"ID":""}]})"},
};
// Reference matching looks at each referred record's first value. In
// ReferenceMatchesFirstValueNotTheNamedField, @D.code with cell 7 finds record 7|x by its id,
// while cell x matches nothing and stays "x". A child set replaces a parent field of the same name
// only on parents that have children, as Kid shows.
INSTANTIATE_TEST_SUITE_P(Nesting, NotationToDocumentTest, ::testing::ValuesIn(kNesting),
                         [](const auto& test) { return std::string(test.param.name); });

// The "functions", "call" and "result" members.
const DocumentCase kBlocks[] = {
    {"FunctionsOfAllBlocksInOrder",
     "[FUNCTIONS]\n[f]\nDESC[one]\nIN[]\nOUT[]\n\n[g]\nDESC[two]\nIN[x:@U.ID*]\nOUT[r:float|s:any]\n"
     "[FUNCTIONS]\n[h]\nDESC[]\nIN[]\nOUT[]\n",
     R"({"functions":[{"description":"one","inputs":{},"name":"f","outputs":{}},)"
     R"({"description":"two","inputs":{"x":{"required":true,"type":"@U.ID"}},"name":"g","outputs":{"r":"float","s":"any"}},)"
     R"({"description":"","inputs":{},"name":"h","outputs":{}}]})"},
    {"RepeatedParameterNameKeepsTheLater",
     "[FUNCTIONS]\n[f]\nDESC[]\nIN[a:int*|a:str]\nOUT[o:int|o:str]\n",
     R"({"functions":[{"description":"","inputs":{"a":{"required":false,"type":"str"}},"name":"f","outputs":{"o":"str"}}]})"},
    {"OnlyTheLastCallIsShown", "[CALL]\n[f]\na:1\n[CALL]\n[g]\nb:2\n",
     R"({"call":{"arguments":{"b":"2"},"function":"g"}})"},
    {"ArgumentsStayTextAndLaterKeyWins", "[CALL]\n[f]\nn:42\nn:true\nx:{\"a\":1}\n",
     R"({"call":{"arguments":{"n":"true","x":"{\"a\":1}"},"function":"f"}})"},
    {"OnlyTheLastResultIsShown",
     "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\nfirst\n"
     "[RESULT]\n[n:int]\n1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
     R"({"result":{"data":[{"n":1}],"error":null,"status":"SUCCESS"}})"},
    {"ResultCellsByTypeAndShortRows",
     "[RESULT]\n[n:int|f:float|s:str|a:any]\n7|inf|true|x\n1\n\n1|2|3|4|5\n[STATUS:str]\nSUCCESS\n[ERROR:str]\nnote\n",
     R"({"result":{"data":[{"a":"x","f":null,"n":7,"s":true},{"n":1},{"a":4,"f":2.0,"n":1,"s":3}],"error":"note","status":"SUCCESS"}})"},
    {"ResultColumnsReferToRecords",
     "[SCHEMA:User]\nID:int|name:str\n[DATA]\n1|Ann\n"
     "[RESULT]\n[owner:@User.ID|@User.ID:str|count:int|missing:@Nope.ID]\n1|1|3|7\n2|_|x|y\n"
     "[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
     R"({"User":[{"ID":1,"name":"Ann"}],"result":{"data":[)"
     R"({"User":{"ID":1,"name":"Ann"},"count":3,"missing":7,"owner":{"ID":1,"name":"Ann"}},)"
     R"({"User":"","count":"x","missing":"y","owner":2}],"error":null,"status":"SUCCESS"}})"},
    {"ResultReferenceIgnoresColumnType",
     "[SCHEMA:U]\nID:int\n[DATA]\n1\n[RESULT]\n[@U:float|u:@U.ID]\n007|007\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
     R"({"U":[{"ID":1}],"result":{"data":[{"U":"007","u":"007"}],"error":null,"status":"SUCCESS"}})"},
};
// The last CALL and the last RESULT win, and call arguments stay strings. Result cells follow the
// column type: "inf" as float gives null, "true" as str gives true. A short row gives fewer
// members, and a fifth value past four columns is dropped. A column named @User.ID becomes member
// "User" and nests the matching record whatever type it was given, while "_" there gives "".
INSTANTIATE_TEST_SUITE_P(Blocks, NotationToDocumentTest, ::testing::ValuesIn(kBlocks),
                         [](const auto& test) { return std::string(test.param.name); });

// Records that lead back to themselves are shown as their cell text the second time.
const DocumentCase kCycles[] = {
    {"SelfReferenceFromResult",
     "[SCHEMA:Node]\nID:int|next:@Node.ID\n[DATA]\n1|1\n"
     "[RESULT]\n[node:@Node.ID]\n1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
     R"({"result":{"data":[{"node":{"ID":1,"next":1}}],"error":null,"status":"SUCCESS"}})"},
    {"TwoRecordCycle",
     "[SCHEMA:A]\nID:int|b:@B.ID\n[DATA]\n1|2\n[SCHEMA:B]\nID:int|a:@A.ID\n[DATA]\n2|1\n"
     "[RESULT]\n[a:@A.ID]\n1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
     R"({"result":{"data":[{"a":{"ID":1,"b":{"ID":2,"a":1}}}],"error":null,"status":"SUCCESS"}})"},
    {"SelfChild",
     "[SCHEMA:X]\nID:int\n[DATA]\n1\n[SCHEMA:C]\nID:int|@X.ID:int|@C.ID:int\n[DATA]\n5|1|5\n",
     R"({"X":[{"C":[{"@C.ID":5,"@X.ID":1,"C":[5],"ID":5}],"ID":1}]})"},
    {"TopRecordReferringToItself",
     "[SCHEMA:Loop]\nID:int|self:@Loop.ID\n[DATA]\n1|1\n[SCHEMA:Top]\nID:int|loop:@Loop.ID\n[DATA]\n9|1\n",
     R"({"Top":[{"ID":9,"loop":{"ID":1,"self":1}}]})"},
    // A record met twice on different paths is nested both times; only its own path stops it.
    {"SharedRecordIsNotACycle",
     "[SCHEMA:D]\nID:int\n[DATA]\n1\n[SCHEMA:E]\nID:int|a:@D.ID|b:@D.ID\n[DATA]\n7|1|1\n",
     R"({"E":[{"ID":7,"a":{"ID":1},"b":{"ID":1}}]})"},
};
// A cycle is cut only on the record's own path. In TwoRecordCycle, A1 nests B2, whose link back to
// A1 is shown as the plain cell 1. SharedRecordIsNotACycle, by contrast, nests D1 under both a and
// b.
INSTANTIATE_TEST_SUITE_P(Cycles, NotationToDocumentTest, ::testing::ValuesIn(kCycles),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------
// Records the reader cannot produce: widths that differ from the schema, data sets whose
// schema is missing.

AgentMessage schema(std::string label, std::vector<SchemaField> fields) {
  // Builds schema and data messages directly, so the tests below can give records more or fewer
  // values than their schema has fields, or give data no schema at all.
  return SchemaBlock{0, std::move(label), std::move(fields)};
}
AgentMessage data(std::string label, std::vector<Record> records) {
  return DataBlock{std::move(label), std::move(records)};
}

TEST(DocumentFromMessages, RecordWidthDecidesMembers) {
  std::vector<AgentMessage> messages{
      schema("T", {{"a", dsl::Int{}}, {"b", dsl::Str{}}}),
      data("T", {{"1", "x", "surplus"}, {"2"}, {}}),
  };
  // Members follow the record, not the schema: "1|x|surplus" drops the value that has no field,
  // "2" gives only a, and the empty record gives {}.
  EXPECT_EQ(document_of(messages), R"({"T":[{"a":1,"b":"x"},{"a":2},{}]})");
}

TEST(DocumentFromMessages, DataSetsWithoutAnySchemaAreAllShownAsNull) {
  std::vector<AgentMessage> messages{data("X", {{"1"}, {"2"}}), data("Y", {})};
  // With no schema at all, each record of a label becomes null, and a data block with no records
  // still shows as an empty array.
  EXPECT_EQ(document_of(messages), R"({"X":[null,null],"Y":[]})");
}

// Cell "1" finds X's record yet shows null, as that record has no schema to shape it. Cell "2"
// finds nothing and falls back to the cell rule, giving the number 2. X is absent from the top
// because E refers to it.
TEST(DocumentFromMessages, DataSetWithoutSchemaIsSkippedWhenReferred) {
  std::vector<AgentMessage> messages{
      schema("E", {{"x", dsl::Reference{"X", "ID"}}}),
      data("X", {{"1"}}),
      data("E", {{"1"}, {"2"}}),
  };
  // The referred record exists but has no schema to shape it.
  EXPECT_EQ(document_of(messages), R"({"E":[{"x":null},{"x":2}]})");
}

// The empty record has no first value to match, so cell "" finds the second record {""} and nests
// it as {"id":""}. D stays off the top because E refers to it.
TEST(DocumentFromMessages, RecordWithoutValuesIsNeverReferred) {
  std::vector<AgentMessage> messages{
      schema("D", {{"id", dsl::Str{}}}),
      data("D", {{}, {""}}),
      schema("E", {{"d", dsl::Reference{"D", "id"}}}),
      data("E", {{""}}),
  };
  EXPECT_EQ(document_of(messages), R"({"E":[{"d":{"id":""}}]})");
}

// The parent record has no values and takes child 4, whose link cell is "". Child 5 has no link
// value and is listed nowhere. The parent shows only its children member, since it has no field
// values of its own.
TEST(DocumentFromMessages, ParentWithoutValuesTakesChildrenWithEmptyLink) {
  std::vector<AgentMessage> messages{
      schema("P", {{"ID", dsl::Int{}}}),
      data("P", {{}}),
      schema("C", {{"ID", dsl::Int{}}, {"@P.ID", dsl::Int{}}}),
      data("C", {{"4", ""}, {"5"}}),
  };
  EXPECT_EQ(document_of(messages), R"({"P":[{"C":[{"@P.ID":"","ID":4}]}]})");
}

// ---------------------------------------------------------------------------------------------
// Cell rules.

struct CellCase {
  // A cell case: the DSL type, the raw cell text and the exact JSON that typed_cell must give for
  // them.
  const char* name;
  DslType type;
  std::string_view text;
  std::string_view json;
};

// Prints only the case name when a cell case fails.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class CellRuleTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellRuleTest, ConvertsCell) {
  // typed_cell converts one cell by its field type alone, with no records to look up. write_json
  // fixes the exact spelling, such as 1000.0 for a double.
  EXPECT_EQ(write_json(typed_cell(GetParam().type, GetParam().text)), GetParam().json);
}

// Integer cells accept one sign and leading zeros. Past the signed 64-bit range a value becomes
// unsigned, then a double. Other texts fall back to being read as JSON ("1.5", "null", " 12 "),
// and what JSON rejects stays a string: "+1.5", "+-5", "", and the over-long value with leading
// zeros.
const CellCase kIntegerCells[] = {
    {"Plain", dsl::Int{}, "42", "42"},
    {"MinusZero", dsl::Int{}, "-0", "0"},
    {"Plus", dsl::Int{}, "+7", "7"},
    {"LeadingZeros", dsl::Int{}, "007", "7"},
    {"Max", dsl::Int{}, "9223372036854775807", "9223372036854775807"},
    {"Min", dsl::Int{}, "-9223372036854775808", "-9223372036854775808"},
    {"BeyondSignedIsUnsigned", dsl::Int{}, "9223372036854775808", "9223372036854775808"},
    {"BelowMinIsDouble", dsl::Int{}, "-9223372036854775809", "-9.223372036854776e+18"},
    {"BeyondUnsignedIsDouble", dsl::Int{}, "18446744073709551616", "1.8446744073709552e+19"},
    {"LeadingZeroOverflowIsText", dsl::Int{}, "0018446744073709551616", R"("0018446744073709551616")"},
    {"Word", dsl::Int{}, "abc", R"("abc")"},
    {"Fraction", dsl::Int{}, "1.5", "1.5"},
    {"Exponent", dsl::Int{}, "1e3", "1000.0"},
    {"Empty", dsl::Int{}, "", R"("")"},
    {"LoneMinus", dsl::Int{}, "-", R"("-")"},
    {"LonePlus", dsl::Int{}, "+", R"("+")"},
    {"TwoSigns", dsl::Int{}, "+-5", R"("+-5")"},
    {"InnerSpace", dsl::Int{}, "1 2", R"("1 2")"},
    {"SurroundingSpaceReadsAsJson", dsl::Int{}, " 12 ", "12"},
    {"PlusFraction", dsl::Int{}, "+1.5", R"("+1.5")"},
    {"JsonWord", dsl::Int{}, "null", "null"},
};
INSTANTIATE_TEST_SUITE_P(Integer, CellRuleTest, ::testing::ValuesIn(kIntegerCells),
                         [](const auto& test) { return std::string(test.param.name); });

// 10^400 written out, scaled down by 10^50: still beyond the double range.
const std::string kManyDigitsOverflow = "1" + std::string(400, '0') + "e-50";

// Float cells accept a sign, leading zeros and the words inf, infinity and nan in any case. These
// words, and values beyond the double range, give null, while a value too small becomes a zero of
// the same sign. Words like "n/a", "0x10" or "nan(1)" stay strings. " 3 " and "[1.5]" fall back to
// JSON, so " 3 " gives the integer 3, not 3.0.
const CellCase kFloatCells[] = {
    {"Integral", dsl::Float{}, "3", "3.0"},
    {"Fraction", dsl::Float{}, "9.5", "9.5"},
    {"Exponent", dsl::Float{}, "1e3", "1000.0"},
    {"UpperExponentWithSign", dsl::Float{}, "2.5E-3", "0.0025"},
    {"NoWholeDigits", dsl::Float{}, ".5", "0.5"},
    {"NoFractionDigits", dsl::Float{}, "5.", "5.0"},
    {"Plus", dsl::Float{}, "+2.5", "2.5"},
    {"MinusZero", dsl::Float{}, "-0", "-0.0"},
    {"LeadingZeros", dsl::Float{}, "007", "7.0"},
    {"Inf", dsl::Float{}, "inf", "null"},
    {"MinusInfinityMixedCase", dsl::Float{}, "-InFiNiTy", "null"},
    {"NaN", dsl::Float{}, "NaN", "null"},
    {"PlusNan", dsl::Float{}, "+nan", "null"},
    {"Overflow", dsl::Float{}, "1e400", "null"},
    {"NegativeOverflow", dsl::Float{}, "-1e400", "null"},
    {"ManyDigitsOverflow", dsl::Float{}, kManyDigitsOverflow, "null"},
    {"Underflow", dsl::Float{}, "1e-400", "0.0"},
    {"NegativeUnderflow", dsl::Float{}, "-1e-400", "-0.0"},
    {"Subnormal", dsl::Float{}, "5e-324", "5e-324"},
    {"HugeExponentDigits", dsl::Float{}, "1e99999999999999999999", "null"},
    {"HugeNegativeExponentDigits", dsl::Float{}, "1e-99999999999999999999", "0.0"},
    {"Word", dsl::Float{}, "x", R"("x")"},
    {"NaWord", dsl::Float{}, "n/a", R"("n/a")"},
    {"LoneDot", dsl::Float{}, ".", R"(".")"},
    {"ExponentWithoutDigits", dsl::Float{}, "1e", R"("1e")"},
    {"ExponentOnly", dsl::Float{}, "e5", R"("e5")"},
    {"TwoDots", dsl::Float{}, "1.5.2", R"("1.5.2")"},
    {"Hex", dsl::Float{}, "0x10", R"("0x10")"},
    {"PartialWord", dsl::Float{}, "infinit", R"("infinit")"},
    {"NanWithPayload", dsl::Float{}, "nan(1)", "\"nan(1)\""},
    {"SurroundingSpaceReadsAsJson", dsl::Float{}, " 3 ", "3"},
    {"Empty", dsl::Float{}, "", R"("")"},
    {"JsonArray", dsl::Float{}, "[1.5]", "[1.5]"},
};
INSTANTIATE_TEST_SUITE_P(Float, CellRuleTest, ::testing::ValuesIn(kFloatCells),
                         [](const auto& test) { return std::string(test.param.name); });

// 127 nested arrays still read as JSON; one level more and the cell stays text, as
// TooDeepStaysText expects.
const std::string kDeepest = std::string(127, '[') + std::string(127, ']');
const std::string kTooDeep = std::string(128, '[') + std::string(128, ']');
// The too-deep text written as a JSON string; brackets need no escaping, so adding the quotes is
// enough.
const std::string kTooDeepAsString = "\"" + kTooDeep + "\"";

// str, any and reference types share one rule: a text that reads as a single JSON value becomes
// that value, and anything else stays a string ("007", "NaN", "1 2", "[1,]"). Object members come
// out sorted, and an integer beyond 64 bits becomes a double.
const CellCase kTextCells[] = {
    {"Number", dsl::Str{}, "42", "42"},
    {"Negative", dsl::Any{}, "-3", "-3"},
    {"True", dsl::Str{}, "true", "true"},
    {"NullWithSpaces", dsl::Any{}, " \t null \r\n", "null"},
    {"Object", dsl::Str{}, R"({"b":1,"a":[true]})", R"({"a":[true],"b":1})"},
    {"QuotedText", dsl::Str{}, R"("q\u0041")", R"("qA")"},
    {"Word", dsl::Str{}, "hello", R"("hello")"},
    {"LeadingZero", dsl::Str{}, "007", R"("007")"},
    {"NaN", dsl::Any{}, "NaN", R"("NaN")"},
    {"Empty", dsl::Str{}, "", R"("")"},
    {"TwoValues", dsl::Str{}, "1 2", R"("1 2")"},
    {"TrailingComma", dsl::Str{}, "[1,]", R"("[1,]")"},
    {"Deepest", dsl::Str{}, kDeepest, kDeepest},
    {"TooDeepStaysText", dsl::Any{}, kTooDeep, kTooDeepAsString},
    {"BigIntegerIsDouble", dsl::Str{}, "123456789012345678901234", "1.2345678901234569e+23"},
    {"ReferenceTypeUsesText", dsl::Reference{"X", "ID"}, "12", "12"},
};
INSTANTIATE_TEST_SUITE_P(Text, CellRuleTest, ::testing::ValuesIn(kTextCells),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------
// Depth: nesting stops after kMaxNestingDepth records on one path, and long chains neither
// recurse without bound nor take quadratic time.

// "Head" refers to the first of `length` Node records, each of which refers to the next.
std::string reference_chain(int length) {
  // Head's one record, 0|1, refers to Node 1. Node is then referred to and stays off the top,
  // leaving Head as the only top member.
  std::string text = "[SCHEMA:Node]\nID:int|next:@Node.ID\n[DATA]\n";
  // For length 2 this adds "1|2" and "2|3"; the last next value, 3, matches no record.
  for (int i = 1; i <= length; ++i) text += std::to_string(i) + "|" + std::to_string(i + 1) + "\n";
  text += "[SCHEMA:Head]\nID:int|first:@Node.ID\n[DATA]\n0|1\n";
  return text;
}

// How many objects are nested along the member `link`, and the value at the end.
std::size_t nested_objects(const Value* value, std::string_view link, const Value** end) {
  // Steps into `link` while the value is an object, counting each object. If an object lacks the
  // member, the count is returned and *end is left untouched, so callers start it at nullptr and
  // check it. Otherwise *end is the first non-object value met.
  std::size_t depth = 0;
  while (value->is_object()) {
    ++depth;
    value = value->as_object().find(link);
    if (!value) return depth;
  }
  *end = value;
  return depth;
}

// Parses notation, not JSON, into the document value. A parse failure is recorded by EXPECT_TRUE
// and gives a null Value instead.
Value read_document(const std::string& text) {
  auto messages = Parser{}.read_messages(text);
  EXPECT_TRUE(messages);
  return messages ? messages_to_document(messages.value()) : Value();
}

TEST(DocumentDepth, ReferenceNestingStopsAtDepthLimit) {
  // 100 Nodes are more than one path may hold, so the nesting must stop well before the chain
  // ends.
  Value document = read_document(reference_chain(100));
  ASSERT_TRUE(document.is_object());
  const Value& heads = *document.as_object().find("Head");
  const Value* head = &heads.as_array().front();
  const Value* first = head->as_object().find("first");
  const Value* end = nullptr;
  // Head is the first record of the path, so 63 Node records nest under it.
  EXPECT_EQ(nested_objects(first, "next", &end), kMaxNestingDepth - 1);
  ASSERT_NE(end, nullptr);
  // The first cell left unnested is Node 63's next value, 64, shown as its plain cell.
  EXPECT_EQ(write_json(*end), "64");
}

TEST(DocumentDepth, LongReferenceChainConverts) {
  // The chain is far longer than the depth limit; the test checks that conversion finishes and
  // still stops at the same depth.
  Value document = read_document(reference_chain(100'000));
  ASSERT_TRUE(document.is_object());
  EXPECT_EQ(document.as_object().size(), 1u);  // only Head: Node is referred to
  const Value* end = nullptr;
  const Value& head = document.as_object().find("Head")->as_array().front();
  const Value* first = head.as_object().find("first");
  EXPECT_EQ(nested_objects(first, "next", &end), kMaxNestingDepth - 1);
}

TEST(DocumentDepth, LongChildChainConverts) {
  // Root 1 has child T1; each T(i) has the child T(i+1) through its @T.ID column.
  std::string text =
      "[SCHEMA:R]\nID:int\n[DATA]\n1\n[SCHEMA:T]\nID:int|@R.ID:int|@T.ID:int\n[DATA]\n1|1|0\n";
  // Each later T has an empty R link ("_") and names its predecessor in @T.ID; for i = 2 the line
  // is "2|_|1". T1's @T.ID of 0 matches no T, so T1 hangs under R1 only.
  for (int i = 2; i <= 100'000; ++i) {
    text += std::to_string(i) + "|_|" + std::to_string(i - 1) + "\n";
  }
  Value document = read_document(text);
  ASSERT_TRUE(document.is_object());
  const Value* record = &document.as_object().find("R")->as_array().front();
  std::size_t depth = 0;
  // Walks down the single child at each level, counting objects. R1 and T1 to T63 make
  // kMaxNestingDepth records, and the loop ends on T63's child, which is the number 64 rather than
  // an object.
  while (record->is_object()) {
    ++depth;
    const Value* children = record->as_object().find("T");
    if (!children) break;
    // Every T has exactly one child in the chain, so a second entry would mean some other T had
    // matched.
    ASSERT_EQ(children->as_array().size(), 1u);
    record = &children->as_array().front();
  }
  EXPECT_EQ(depth, kMaxNestingDepth);
  EXPECT_EQ(write_json(*record), "64");  // T64 would be the 65th record of the path
}

// A result row starts its own path, as Head's record does: reference n leads into the same chain
// and stops after the same 63 Nodes, ending on 64.
TEST(DocumentDepth, ResultRowCountsAsFirstRecordOfItsPath) {
  std::string text = reference_chain(100);
  text += "[RESULT]\n[n:@Node.ID]\n1\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n";
  Value document = read_document(text);
  const Value& result = *document.as_object().find("result");
  const Value& row = result.as_object().find("data")->as_array().front();
  const Value* end = nullptr;
  EXPECT_EQ(nested_objects(row.as_object().find("n"), "next", &end), kMaxNestingDepth - 1);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(write_json(*end), "64");
}

}  // namespace
}  // namespace tarvik::json
