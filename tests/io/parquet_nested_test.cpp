// Nested Parquet columns (lists, maps, structs) read as text columns holding each row's value
// as JSON, the text json.dumps gives for what the data library's to_pylist returns: lists as
// [1, 2, null], maps as their (key, value) pairs [["k", 1]], structs as {"a": 1}; a missing
// top-level value is a missing cell.
//
// Where the test folder documents a file's values (README.md, map_no_value.md,
// old_list_structure.md) the expected cells are those. The others were worked out by hand
// from each file's schema and its repetition and definition levels, and agree with the
// values other readers publish for these files (Impala's nullable and nonnullable tables,
// the REPEATED columns of repeated_primitive_no_list).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "core/errors.h"
#include "io/parquet/metadata.h"
#include "io/parquet/nested_assembly.h"
#include "io/parquet/parquet.h"
#include "io/parquet/reader.h"
#include "io/parquet/schema_tree.h"
#include "io/parquet/value_json.h"

using namespace quobel;
using namespace quobel::parquet;

namespace {

// The name is appended after the last slash, so an empty name gives the folder itself; the test
// that opens every file lists the folder that way.
std::string data_file(const std::string& name) {
    return std::string(QUOBEL_SHARED_TESTDATA) + "/parquet/data/" + name;
}

// Turns a column into strings that EXPECT_EQ can compare and print. A missing cell becomes <NA>,
// which keeps a missing row apart from the JSON text null that stands for a missing item inside a
// row.
std::vector<std::string> cells(const Column& c) {
    std::vector<std::string> out;
    for (size_t i = 0; i < c.size(); ++i) {
        Cell cell = c.cell(i);
        out.push_back(cell.tag == CellTag::Missing ? "<NA>" : cell.text);
    }
    return out;
}

// Gives the type name and message of an Error as one string, so that a test can pin both at once.
// Other exceptions are not caught here: the std::runtime_error that assemble throws for a wrong
// test table passes through and fails the test instead of looking like a refusal.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return std::string(e.type_name()) + ": " + e.what();
    }
    return "no error";
}

}  // namespace

// ----- the shared files with nested columns

struct NestedFileCase {
    std::string file;
    // A top-level column of the file. Each case checks one column, so a file with several nested
    // columns is named in several cases.
    std::string column;
    // One entry per row in file order, either the JSON text or <NA>.
    std::vector<std::string> cells;
};

// The fixture holds no state; it only ties the table of cases below to the one test body.
class ParquetNestedFiles : public testing::TestWithParam<NestedFileCase> {};

// Reads the whole file but compares a single column. Comparing whole vectors checks the number of
// rows too, so a lost or invented row fails even when the other texts agree.
TEST_P(ParquetNestedFiles, ReadEachRowAsJson) {
    const NestedFileCase& c = GetParam();
    Frame f = read_parquet(data_file(c.file));
    // An assertion rather than an expectation, since the lines after it look the column up by this
    // name.
    ASSERT_TRUE(f.has(c.column)) << c.column;
    // Nested values arrive as text cells of an object column, whatever the types of their leaves.
    EXPECT_EQ(kind_name(f.column(c.column).kind()), "object");
    EXPECT_EQ(cells(f.column(c.column)), c.cells);
}

// The generated tests are numbered by position under the Producers prefix, so a case put in the
// middle renumbers those after it; add new ones at the end if something filters on the numbers.
INSTANTIATE_TEST_SUITE_P(
    Producers, ParquetNestedFiles,
    testing::Values(
        // The README: written from {"emptylist": []}.
        NestedFileCase{"null_list.parquet", "emptylist", {"[]"}},
        // old_list_structure.md: LIST<LIST<INT32>> in the legacy two-level layout, the
        // repeated group named "array" being itself a LIST.
        NestedFileCase{"old_list_structure.parquet", "a", {"[[1, 2], [3, 4]]"}},
        // map_no_value.md: a map whose values are all null, a map without a value field
        // (the list of its keys) and the same keys as a LIST.
        NestedFileCase{"map_no_value.parquet",
                       "my_map",
                       {"[[1, null], [2, null], [3, null]]", "[[4, null], [5, null], [6, null]]",
                        "[[7, null], [8, null], [9, null]]"}},
        NestedFileCase{
            "map_no_value.parquet", "my_map_no_v", {"[1, 2, 3]", "[4, 5, 6]", "[7, 8, 9]"}},
        NestedFileCase{"map_no_value.parquet", "my_list", {"[1, 2, 3]", "[4, 5, 6]", "[7, 8, 9]"}},
        // The README's MAP written by Presto with optional keys: MAP(['name', 'parent'],
        // ['report', 'another']), its entries in the order the file holds them.
        NestedFileCase{"incorrect_map_schema.parquet",
                       "my_map",
                       {"[[\"parent\", \"another\"], [\"name\", \"report\"]]"}},
        // The README's REPEATED fields without a LIST: required lists, never missing, and
        // a struct of two of them.
        NestedFileCase{"repeated_primitive_no_list.parquet",
                       "Int32_list",
                       {"[0, 1, 2, 3]", "[]", "[4]", "[5, 6, 7, 8]"}},
        NestedFileCase{"repeated_primitive_no_list.parquet",
                       "String_list",
                       {"[\"foo\", \"zero\", \"one\", \"two\"]", "[\"three\"]", "[\"four\"]",
                        "[\"five\", \"six\", \"seven\", \"eight\"]"}},
        NestedFileCase{
            "repeated_primitive_no_list.parquet",
            "group_of_lists",
            {"{\"Int32_list_in_group\": [0, 1, 2, 3], \"String_list_in_group\": [\"foo\", "
             "\"zero\", \"one\", \"two\"]}",
             "{\"Int32_list_in_group\": [], \"String_list_in_group\": [\"three\"]}",
             "{\"Int32_list_in_group\": [4], \"String_list_in_group\": [\"four\"]}",
             "{\"Int32_list_in_group\": [5, 6, 7, 8], \"String_list_in_group\": [\"five\", "
             "\"six\", \"seven\", \"eight\"]}"}},
        // A v2-page file: an optional list of required integers, missing where the
        // definition level is 0.
        NestedFileCase{"datapage_v2.snappy.parquet",
                       "e",
                       {"[1, 2, 3]", "<NA>", "<NA>", "[1, 2, 3]", "[1, 2]"}},
        // Three-level lists of optional items: null items, a missing list.
        NestedFileCase{"list_columns.parquet", "int64_list", {"[1, 2, 3]", "[null, 1]", "[4]"}},
        NestedFileCase{
            "list_columns.parquet",
            "utf8_list",
            {"[\"abc\", \"efg\", \"hij\"]", "<NA>", "[\"efg\", null, \"hij\", \"xyz\"]"}},
        // Lists three deep, with a null inner list.
        NestedFileCase{"nested_lists.snappy.parquet",
                       "a",
                       {"[[[\"a\", \"b\"], [\"c\"]], [null, [\"d\"]]]",
                        "[[[\"a\", \"b\"], [\"c\", \"d\"]], [null, [\"e\"]]]",
                        "[[[\"a\", \"b\"], [\"c\", \"d\"], [\"e\"]], [null, [\"f\"]]]"}},
        // A map of maps: a null inner map and an empty one.
        NestedFileCase{"nested_maps.snappy.parquet",
                       "a",
                       {"[[\"a\", [[1, true], [2, false]]]]", "[[\"b\", [[1, true]]]]",
                        "[[\"c\", null]]", "[[\"d\", []]]", "[[\"e\", [[1, true]]]]",
                        "[[\"f\", [[3, true], [4, false], [5, true]]]]"}},
        // An optional struct holding a repeated group without annotation: a list of
        // structs.
        NestedFileCase{
            "repeated_no_annotation.parquet",
            "phoneNumbers",
            {"<NA>", "<NA>", "{\"phone\": []}",
             "{\"phone\": [{\"number\": 5555555555, \"kind\": null}]}",
             "{\"phone\": [{\"number\": 1111111111, \"kind\": \"home\"}]}",
             "{\"phone\": [{\"number\": 1111111111, \"kind\": \"home\"}, {\"number\": "
             "2222222222, \"kind\": null}, {\"number\": 3333333333, \"kind\": \"mobile\"}]}"}},
        // Impala's table of required nested values, with legacy MAP_KEY_VALUE maps.
        NestedFileCase{"nonnullable.impala.parquet", "int_array_array", {"[[-1, -2], []]"}},
        NestedFileCase{
            "nonnullable.impala.parquet", "int_map_array", {"[[], [[\"k1\", 1]], [], []]"}},
        NestedFileCase{"nonnullable.impala.parquet",
                       "nested_Struct",
                       {"{\"a\": -1, \"B\": [-1], \"c\": {\"D\": [[{\"e\": -1, \"f\": "
                        "\"nonnullable\"}]]}, \"G\": []}"}},
        // Impala's table of optional nested values: nulls at every level.
        NestedFileCase{
            "nullable.impala.parquet",
            "int_array",
            {"[1, 2, 3]", "[null, 1, 2, null, 3, null]", "[]", "<NA>", "<NA>", "<NA>", "<NA>"}},
        NestedFileCase{"nullable.impala.parquet",
                       "int_array_Array",
                       {"[[1, 2], [3, 4]]", "[[null, 1, 2, null], [3, null, 4], [], null]",
                        "[null]", "[]", "<NA>", "<NA>", "[null, [5, 6]]"}},
        NestedFileCase{"nullable.impala.parquet",
                       "int_map",
                       {"[[\"k1\", 1], [\"k2\", 100]]", "[[\"k1\", 2], [\"k2\", null]]", "[]", "[]",
                        "[]", "<NA>", "[[\"k1\", null], [\"k3\", null]]"}},
        NestedFileCase{"nullable.impala.parquet",
                       "int_Map_Array",
                       {"[[[\"k1\", 1]]]", "[[[\"k3\", null], [\"k1\", 1]], null, []]",
                        "[null, null]", "[]", "<NA>", "<NA>", "<NA>"}},
        NestedFileCase{
            "nullable.impala.parquet",
            "nested_struct",
            {"{\"A\": 1, \"b\": [1], \"C\": {\"d\": [[{\"E\": 10, \"F\": \"aaa\"}, {\"E\": -10, "
             "\"F\": \"bbb\"}], [{\"E\": 11, \"F\": \"c\"}]]}, \"g\": [[\"foo\", {\"H\": {\"i\": "
             "[1.1]}}]]}",
             "{\"A\": null, \"b\": [null], \"C\": {\"d\": [[{\"E\": null, \"F\": null}, {\"E\": "
             "10, \"F\": \"aaa\"}, {\"E\": null, \"F\": null}, {\"E\": -10, \"F\": \"bbb\"}, "
             "{\"E\": null, \"F\": null}], [{\"E\": 11, \"F\": \"c\"}, null], [], null]}, \"g\": "
             "[[\"g1\", {\"H\": {\"i\": [2.2, null]}}], [\"g2\", {\"H\": {\"i\": []}}], [\"g3\", "
             "null], [\"g4\", {\"H\": {\"i\": null}}], [\"g5\", {\"H\": null}]]}",
             "{\"A\": null, \"b\": null, \"C\": {\"d\": []}, \"g\": []}",
             "{\"A\": null, \"b\": null, \"C\": {\"d\": null}, \"g\": null}",
             "{\"A\": null, \"b\": null, \"C\": null, \"g\": [[\"foo\", {\"H\": {\"i\": [2.2, "
             "3.3]}}]]}",
             "<NA>",
             "{\"A\": 7, \"b\": [2, 3, null], \"C\": {\"d\": [[], [null], null]}, \"g\": null}"}},
        // Required structs of INT(64) and DOUBLE members, one row.
        NestedFileCase{"nested_structs.rust.parquet",
                       "PC_CUR",
                       {"{\"min\": 115, \"max\": 742, \"mean\": 416, \"count\": 495, \"sum\": "
                        "206195, \"variance\": 10374}"}},
        NestedFileCase{"nested_structs.rust.parquet",
                       "SOURCE_GLA",
                       {"{\"min\": 2628.0, \"max\": 16085.0, \"mean\": 6698.8, \"count\": 10, "
                        "\"sum\": 66988.0, \"variance\": 28540252.400000002}"}}));

// Nested columns are turned into text one by one, and that must not touch their flat neighbours:
// in the first file only e is a list, and b and d still come back with their own kinds. The list
// of names also pins the column order of the file.
TEST(ParquetNested, FlatColumnsBesideNestedOnesKeepTheirKinds) {
    Frame f = read_parquet(data_file("datapage_v2.snappy.parquet"));
    ASSERT_EQ(f.names(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(kind_name(f.column("b").kind()), "int32");
    EXPECT_EQ(kind_name(f.column("d").kind()), "bool");
    Frame impala = read_parquet(data_file("nullable.impala.parquet"));
    EXPECT_EQ(kind_name(impala.column("id").kind()), "int64");
}

TEST(ParquetNested, EveryFileOfTheFolderOpensButTwo) {
    // What is still refused: a damaged timestamp beyond any calendar year in a flat column,
    // and a page of over 1 GiB (a map holding one 2**30-character text).
    std::map<std::string, std::string> refused = {
        {"int96_from_spark.parquet", "ArrowInvalid: column a holds an INT96 timestamp beyond"},
        {"large_string_map.brotli.parquet",
         "ArrowNotImplementedError: Column 'arr.key_value.key' has a page of 1073741828 bytes; "
         "pages above 1 GiB are not supported"}};
    // Counts the Parquet files that were really tried, for the check after the loop.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data_file(""))) {
        std::string name = entry.path().filename().string();
        // The folder also holds documentation, such as its README, which is no input for the
        // reader.
        if (entry.path().extension() != ".parquet") continue;
        ++files;
        // The frame is thrown away; this test asks only whether the read ends in an Error, and the
        // cell texts are the concern of the parameterized cases.
        std::string error = error_of([&] { read_parquet(entry.path().string()); });
        // A refusal is looked up by file name and compared only as far as the stored text goes, so
        // a stored message may stop early, as the INT96 one does after the word beyond.
        auto it = refused.find(name);
        if (it == refused.end())
            EXPECT_EQ(error, "no error") << name;
        else
            EXPECT_EQ(error.substr(0, it->second.size()), it->second) << name;
    }
    // Guards against a folder that is empty or only partly there, with which the loop would pass
    // having checked little or nothing.
    EXPECT_GE(files, 50u);
}

// Damaged copies of the nested files fail with an error or read; never crash. Run under a
// sanitizer, this finds unchecked levels.
TEST(ParquetNested, MutatedNestedFilesNeverCrash) {
    // The seed is fixed and the standard defines the sequence of mt19937, so a failing trial comes
    // back on the next run. One generator serves all files in turn: adding a name, or changing the
    // trial count, changes the damage done to the files after it.
    std::mt19937 random(20240612);
    for (std::string name :
         {"nullable.impala.parquet", "nonnullable.impala.parquet", "nested_maps.snappy.parquet",
          "nested_lists.snappy.parquet", "list_columns.parquet", "repeated_no_annotation.parquet",
          "old_list_structure.parquet", "map_no_value.parquet",
          "repeated_primitive_no_list.parquet", "incorrect_map_schema.parquet"}) {
        std::ifstream in(data_file(name), std::ios::binary);
        std::vector<uint8_t> original((std::istreambuf_iterator<char>(in)), {});
        // A file that could not be opened also gives an empty vector, and the modulo by
        // bytes.size() below would then divide by zero.
        ASSERT_FALSE(original.empty()) << name;
        for (int trial = 0; trial < 400; ++trial) {
            // Each trial starts from the undamaged bytes, so damage does not add up from one trial
            // to the next.
            std::vector<uint8_t> bytes = original;
            // One to four bytes are overwritten. Two changes may hit the same place, or write the
            // value already there, so a copy can equal the original; that is why a successful read
            // is accepted as well.
            int changes = 1 + static_cast<int>(random() % 4);
            // The new value is drawn before the position, because C++17 evaluates the right side
            // of an assignment first. Splitting this line the other way round would give different
            // damaged files for the same seed.
            for (int k = 0; k < changes; ++k) bytes[random() % bytes.size()] = random() & 0xff;
            // Trials 0, 10, 20 and so on also cut the end off, where a Parquet file keeps its
            // footer. Between one byte and half the file goes: of 1000 bytes, the remainder is 0
            // to 499, so 999 down to 500 stay.
            if (trial % 10 == 0) bytes.resize(bytes.size() - 1 - random() % (bytes.size() / 2));
            try {
                // Only an Error counts as a proper refusal. Another exception, such as
                // std::bad_alloc from a huge damaged count, leaves the loop and fails the test.
                read_parquet_bytes(bytes.data(), bytes.size());
            } catch (const Error&) {
            }
        }
    }
}

// ----- schemas and levels made by hand

namespace {

// An inner node of the schema. It gets no physical type, and children counts its direct children
// only; these must follow it in the list, each with its own subtree, since the flat list has no
// other sign of where a group ends.
SchemaElement group(const std::string& name, std::optional<Repetition> repetition, int children,
                    std::optional<ConvertedType> converted = std::nullopt) {
    SchemaElement e;
    e.name = name;
    e.repetition = repetition;
    e.num_children = children;
    e.converted_type = converted;
    return e;
}

// A node that carries values, so it has a physical type and leaves num_children unset. The default
// type serves the layout tests, which hand over their values as finished JSON texts.
SchemaElement leaf(const std::string& name, Repetition repetition,
                   PhysicalType type = PhysicalType::Int32) {
    SchemaElement e;
    e.name = name;
    e.repetition = repetition;
    e.type = type;
    return e;
}

// A schema of one top-level field, its elements in schema order.
FileMetaData one_field(std::vector<SchemaElement> elements) {
    FileMetaData meta;
    // The root comes first and has no repetition. Its child count is fixed at 1, so the elements
    // passed in must form a single subtree.
    meta.schema.push_back(group("schema", std::nullopt, 1));
    meta.schema.insert(meta.schema.end(), elements.begin(), elements.end());
    return meta;
}

// One leaf's levels and the JSON texts of its present values.
struct Levels {
    // Where each entry belongs: 0 starts a new row, and a higher number continues the list at that
    // depth. Left empty for a leaf with no repeated node above it or in itself.
    std::vector<uint8_t> repetition;
    // How many of the optional and repeated nodes on the path are present. For an optional list of
    // optional items, 3 is a value, 2 a null item, 1 an empty list and 0 a missing list;
    // repetition 0, 1, 0, 0 with definition 3, 2, 1, 0 therefore makes the rows [1, null], [] and
    // <NA>.
    std::vector<uint8_t> definition;
    // Holds nothing for nulls, empty lists or missing rows, so it is shorter than the levels
    // whenever one of these occurs.
    std::vector<std::string> values;
};

// Runs a handmade column through the same two steps as a real one, schema_fields and then
// assemble_nested, without any file or page decoding. Levels are matched to leaves by position, in
// schema order. The row count is passed in rather than derived, so that a test can ask for one
// that the levels do not hold.
std::vector<std::string> assemble(const FileMetaData& meta, const std::vector<Levels>& levels,
                                  size_t rows) {
    std::vector<TopField> fields = schema_fields(meta);
    const TopField& field = fields.at(0);
    // A slip in the test table, not a refusal by the reader, hence an exception type that error_of
    // lets through.
    if (field.leaves.size() != levels.size()) throw std::runtime_error("leaf count");
    // Sized once and never grown, because each NestedLeaf keeps a pointer to its element here; a
    // reallocation would leave those pointers dangling.
    std::vector<ColumnValues> values(levels.size());
    std::vector<NestedLeaf> leaves(levels.size());
    for (size_t k = 0; k < levels.size(); ++k) {
        values[k].repetition = levels[k].repetition;
        values[k].definition = levels[k].definition;
        // Counts level entries, not table rows: four entries may make three rows, as in the
        // three-level list. A leaf without definition levels is required all the way up, so every
        // entry has a value and the values are counted instead.
        values[k].rows =
            !levels[k].definition.empty() ? levels[k].definition.size() : levels[k].values.size();
        leaves[k].levels = &values[k];
        leaves[k].values = levels[k].values;
    }
    return cells(assemble_nested(field, leaves, rows));
}

constexpr auto kOptional = Repetition::Optional;
constexpr auto kRequired = Repetition::Required;
constexpr auto kRepeated = Repetition::Repeated;

}  // namespace

struct LayoutCase {
    std::string what;
    // The field and its descendants in depth-first order, without the root, which one_field adds.
    std::vector<SchemaElement> schema;
    // One entry per leaf, in the order in which the leaves stand in the schema.
    std::vector<Levels> levels;
    std::vector<std::string> cells;
};

// Checks which node the reader takes for the list element under each layout, then how levels
// become rows. In the case of several fields, y has definition 1, 2, 0 and the single value 3: the
// first struct exists but its y is null, the second takes the 3, and 0 is an empty list, not a
// missing one, because the outer group is required.
TEST(ParquetNestedLayouts, ListRulesAndLevels) {
    const std::vector<LayoutCase> cases = {
        {"a LIST over a repeated leaf: a list of required values",
         {group("a", kOptional, 1, ConvertedType::List), leaf("array", kRepeated)},
         {{{0, 1, 0, 0}, {2, 2, 1, 0}, {"1", "2"}}},
         {"[1, 2]", "[]", "<NA>"}},
        {"a repeated group named array with one field is the element: a struct",
         {group("a", kOptional, 1, ConvertedType::List), group("array", kRepeated, 1),
          leaf("x", kRequired)},
         {{{0, 1, 0}, {2, 2, 0}, {"1", "2"}}},
         {"[{\"x\": 1}, {\"x\": 2}]", "<NA>"}},
        {"so is one whose name ends in _tuple",
         {group("a", kRequired, 1, ConvertedType::List), group("a_tuple", kRepeated, 1),
          leaf("x", kRequired)},
         {{{0}, {1}, {"7"}}},
         {"[{\"x\": 7}]"}},
        {"and one of several fields",
         {group("a", kRequired, 1, ConvertedType::List), group("pair", kRepeated, 2),
          leaf("x", kRequired), leaf("y", kOptional)},
         {{{0, 1, 0}, {1, 1, 0}, {"1", "2"}}, {{0, 1, 0}, {1, 2, 0}, {"3"}}},
         {"[{\"x\": 1, \"y\": null}, {\"x\": 2, \"y\": 3}]", "[]"}},
        {"the three-level layout: the repeated group's one field is the element",
         {group("a", kOptional, 1, ConvertedType::List), group("list", kRepeated, 1),
          leaf("element", kOptional)},
         {{{0, 1, 0, 0}, {3, 2, 1, 0}, {"1"}}},
         {"[1, null]", "[]", "<NA>"}},
        {"a legacy MAP_KEY_VALUE map with optional values",
         {group("m", kOptional, 1, ConvertedType::Map),
          group("map", kRepeated, 2, ConvertedType::MapKeyValue),
          leaf("key", kRequired, PhysicalType::ByteArray), leaf("value", kOptional)},
         {{{0, 1, 0, 0}, {2, 2, 1, 0}, {"\"k\"", "\"j\""}}, {{0, 1, 0, 0}, {3, 2, 1, 0}, {"1"}}},
         {"[[\"k\", 1], [\"j\", null]]", "[]", "<NA>"}},
        {"a repeated leaf in a struct, outside any LIST: a list never missing",
         {group("s", kOptional, 1), leaf("r", kRepeated)},
         {{{0, 1, 0, 0}, {2, 2, 1, 0}, {"1", "2"}}},
         {"{\"r\": [1, 2]}", "{\"r\": []}", "<NA>"}},
        {"a top-level repeated leaf",
         {leaf("r", kRepeated)},
         {{{0, 1, 0}, {1, 1, 0}, {"1", "2"}}},
         {"[1, 2]", "[]"}},
        {"a required struct of required members has no levels at all",
         {group("s", kRequired, 2), leaf("x", kRequired), leaf("y", kRequired)},
         {{{}, {}, {"1", "2"}}, {{}, {}, {"3", "4"}}},
         {"{\"x\": 1, \"y\": 3}", "{\"x\": 2, \"y\": 4}"}},
    };
    // The expected cells also supply the row count, so a case cannot state the two differently.
    for (const LayoutCase& c : cases)
        EXPECT_EQ(assemble(one_field(c.schema), c.levels, c.cells.size()), c.cells) << c.what;
}

// Each case has a readable schema but levels or values that contradict it or each other. The
// assembler has to notice, since otherwise it would read past a vector or put values in the wrong
// row.
TEST(ParquetNestedLayouts, LevelsThatDoNotFitAreRefused) {
    const std::string misfit = "ArrowInvalid: Column 's' has levels that do not fit its schema";
    // Either member reaches definition 2 for a value, 1 for a null member and 0 for a missing
    // struct. Since both share the struct, one saying 0 while the other says 2 cannot be true of
    // the same row.
    FileMetaData pair =
        one_field({group("s", kOptional, 2), leaf("x", kOptional), leaf("y", kOptional)});
    // A key is present at definition 2 and a value at 3, as only the value is optional. Both
    // leaves must have the same entries, so two keys beside one value do not fit.
    FileMetaData map =
        one_field({group("s", kOptional, 1, ConvertedType::Map), group("key_value", kRepeated, 2),
                   leaf("key", kRequired), leaf("value", kOptional)});
    // The full definition level is 3, and each 3 must use up exactly one value: one 3 with no
    // value is too few, one 3 with two values too many. The case that starts with repetition 1
    // still holds one 0 for its one row, so counting row starts would not catch it; the first
    // entry itself must be checked.
    FileMetaData list = one_field({group("s", kOptional, 1, ConvertedType::List),
                                   group("list", kRepeated, 1), leaf("element", kOptional)});
    struct Case {
        std::string what;
        // Points at one of the three schemas above, which outlive the table.
        const FileMetaData* meta;
        std::vector<Levels> levels;
        size_t rows;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"one member says the struct is missing, the other holds a value",
         &pair,
         {{{}, {0}, {}}, {{}, {2}, {"1"}}},
         1,
         misfit},
        {"a key without its value",
         &map,
         {{{0, 1}, {2, 2}, {"1", "2"}}, {{0}, {3}, {"9"}}},
         1,
         misfit},
        {"a present value with no value to show",
         &list,
         {{{0}, {3}, {}}},
         1,
         "ArrowInvalid: Column 's' has fewer values than its levels"},
        {"values left over",
         &list,
         {{{0}, {3}, {"1", "2"}}},
         1,
         "ArrowInvalid: Column 's' has more values than its levels hold"},
        {"fewer rows than the row groups hold", &list, {{{0, 1}, {3, 3}, {"1", "2"}}}, 2, misfit},
        {"levels that start inside a row", &list, {{{1, 0}, {3, 3}, {"1", "2"}}}, 1, misfit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of([&] { assemble(*c.meta, c.levels, c.rows); }), c.error) << c.what;
}

// These refusals come from the schema alone: no levels or values are supplied, so an unreadable
// layout is found before data is touched.
TEST(ParquetNestedLayouts, SchemasThatCannotBeReadAreRefused) {
    auto refusal = [](const FileMetaData& meta) { return error_of([&] { schema_fields(meta); }); };
    // The child of a LIST group must be repeated, and here it is merely optional, so nothing in
    // the schema says where the items are.
    EXPECT_EQ(
        refusal(one_field({group("a", kOptional, 1, ConvertedType::List), leaf("x", kOptional)})),
        "ArrowNotImplementedError: Column 'a' has a LIST of an unknown layout");
    // An entry of a map is a key with at most one value; a third field has no place in the pair
    // that the JSON text shows.
    EXPECT_EQ(refusal(one_field({group("m", kOptional, 1, ConvertedType::Map),
                                 group("key_value", kRepeated, 3), leaf("k", kRequired),
                                 leaf("v", kOptional), leaf("w", kOptional)})),
              "ArrowNotImplementedError: Column 'm' has a MAP of an unknown layout");
    // With no children the element can only be a leaf, and a leaf needs a physical type, which
    // group never sets.
    EXPECT_EQ(refusal(one_field({group("s", kOptional, 0)})),
              "ArrowInvalid: Column 's' has no physical type");
    // Structs nested 64 deep are read; one more level is refused before any level is decoded.
    for (int depth : {64, 65}) {
        std::vector<SchemaElement> chain;
        // The loop adds one group fewer than depth, and the leaf makes up the number: 63 groups
        // and a leaf for 64. The root is not counted.
        for (int i = 1; i < depth; ++i) chain.push_back(group("g", kOptional, 1));
        chain.push_back(leaf("x", kOptional));
        std::string error = refusal(one_field(chain));
        // Testing both sides of the limit catches a comparison that is off by one in either
        // direction.
        EXPECT_EQ(error, depth == 64 ? "no error"
                                     : "ArrowNotImplementedError: Parquet schema is nested more "
                                       "than 64 levels deep")
            << depth;
    }
}

// ----- the JSON texts of values

TEST(ParquetNestedValues, JsonTextsAsPythonWritesThem) {
    // json.dumps in Python 3.11 of what to_pylist gives (str() of dates, times, timestamps
    // and decimals).
    auto texts = [](PhysicalValues values, SchemaElement e) {
        LeafColumn leaf;
        // The leaf points at this lambda's own copy of the element, which lives until the texts
        // have been made. The vector type passed as values has to match the physical type of the
        // element.
        leaf.element = &e;
        leaf.type = *e.type;
        leaf.type_length = e.type_length;
        return value_json_texts(values, leaf);
    };
    // Sets only the type and the logical id. Logical types with parameters need them filled in
    // afterwards, as is done below for the integer's width and sign, the decimal's scale and the
    // timestamp's unit.
    auto typed = [](PhysicalType type, LogicalType::Id id = LogicalType::Id::None) {
        SchemaElement e;
        e.type = type;
        e.logical.id = id;
        return e;
    };
    // A float is widened to double before it is written, which is why 1.1f shows the digits of its
    // nearest float value. Negative zero keeps its sign.
    EXPECT_EQ(texts(std::vector<float>{1.1f, -0.0f}, typed(PhysicalType::Float)),
              (std::vector<std::string>{"1.100000023841858", "-0.0"}));
    // Python's repr gives the shortest digits that read back as the same double, and changes to an
    // exponent at 1e16 and below 1e-4. NaN and -Infinity stand bare, as json.dumps writes them,
    // although strict JSON has no such values.
    EXPECT_EQ(
        texts(std::vector<double>{1e16, 0.1 + 0.2, 1e-5, 123456789.0, std::nan(""), -HUGE_VAL},
              typed(PhysicalType::Double)),
        (std::vector<std::string>{"1e+16", "0.30000000000000004", "1e-05", "123456789.0", "NaN",
                                  "-Infinity"}));
    EXPECT_EQ(texts(std::vector<uint8_t>{1, 0}, typed(PhysicalType::Boolean)),
              (std::vector<std::string>{"true", "false"}));
    // Parquet keeps unsigned integers in the signed physical type, so the bits of -1 have to be
    // read as 2^64 - 1.
    SchemaElement u64 = typed(PhysicalType::Int64, LogicalType::Id::Integer);
    u64.logical.bit_width = 64;
    u64.logical.is_signed = false;
    EXPECT_EQ(texts(std::vector<int64_t>{-1, 5}, u64),
              (std::vector<std::string>{"18446744073709551615", "5"}));
    // The two bytes c3 a9 are one character in UTF-8, U+00E9, and become one escape, as json.dumps
    // writes ASCII only by default. The quote inside the text is escaped as well.
    EXPECT_EQ(texts(std::vector<std::string>{"a\"\xc3\xa9"},
                    typed(PhysicalType::ByteArray, LogicalType::Id::String)),
              (std::vector<std::string>{"\"a\\\"\\u00e9\""}));
    // Days since 1970-01-01: 18262 lead to 2020-01-01, and 30 more to January 31.
    EXPECT_EQ(texts(std::vector<int32_t>{18292}, typed(PhysicalType::Int32, LogicalType::Id::Date)),
              (std::vector<std::string>{"\"2020-01-31\""}));
    SchemaElement decimal = typed(PhysicalType::Int32, LogicalType::Id::Decimal);
    decimal.logical.scale = 2;
    // The scale places the point: 150 at scale 2 is 1.50, with the trailing zero kept. For -5 the
    // whole part is 0 and has no sign of its own, so the minus must be carried separately.
    EXPECT_EQ(texts(std::vector<int32_t>{150, -5}, decimal),
              (std::vector<std::string>{"\"1.50\"", "\"-0.05\""}));
    SchemaElement micros = typed(PhysicalType::Int64, LogicalType::Id::Timestamp);
    micros.logical.unit = TimeUnit::Micros;
    // A fraction of a second shows six digits, trailing zeros included. The value -1000 is one
    // millisecond before 1970, so the seconds must round down to 23:59:59 with 0.999 left over;
    // rounding towards zero would leave a negative fraction.
    EXPECT_EQ(texts(std::vector<int64_t>{1580474096250000, -1000}, micros),
              (std::vector<std::string>{"\"2020-01-31 12:34:56.250000\"",
                                        "\"1969-12-31 23:59:59.999000\""}));
    // str(pd.Timestamp(1580474096000000001)).
    EXPECT_EQ(timestamp_text(1580474096000000001, TimeUnit::Nanos),
              "2020-01-31 12:34:56.000000001");
    // With no fraction of a second, the point and the digits are left out altogether.
    EXPECT_EQ(timestamp_text(0, TimeUnit::Millis), "1970-01-01 00:00:00");
    // The lowest value cannot be negated within 64 bits, so the text must come from floor
    // division: -9223372037 seconds and 145224192 nanoseconds. Here it is an ordinary moment,
    // although pandas uses the same number for NaT.
    EXPECT_EQ(timestamp_text(INT64_MIN, TimeUnit::Nanos), "1677-09-21 00:12:43.145224192");
}
