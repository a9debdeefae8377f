// Stata and SPSS files through ReadStat: fixtures written by pandas (every .dta release it
// writes) and by GNU PSPP (see fixtures/make_stata_spss.py), and our own .dta writer.
#include <gtest/gtest.h>

#include <fstream>

#include "core/errors.h"
#include "io/calendar.h"
#include "io/stata_spss/stata_spss.h"
#include "io_test_util.h"

namespace quobel::io::stata_spss {
namespace {

using testing::frame_text;
using testing::labels_text;
using testing::ScratchDir;

// Ends in a slash, so a test appends a bare file name or a relative path such as
// damaged/label113_unended.dta.
const std::string kFixtures = std::string(QUOBEL_TEST_DATA) + "/io/fixtures/";

// The people files as pandas' read_stata shows them (its dtypes int8, float64, float32 and
// int32; sex without its value labels applied): byte, int and long without a missing value
// keep their width, with one (age) they are float64; float stays float32; %td and %tc
// date-times.
const char* kPeople =
    "id:int8=1,2,3,4 age:float64=34.0,NA,51.0,20.0 income:float64=1500.5,NA,2200.0,0.1 "
    "ratio:float32=0.1,0.5,NA,2.0 sex:int8=1,2,1,2 code:int32=100000,-5,7,0 "
    "name:object=Ann,Bo,,D\u00e9e born:datetime64[ns]=1990-05-17,1985-01-01,NA,2001-12-31 "
    "stamp:datetime64[ns]=2020-01-02 03:04:05,NA,1960-01-01 00:00:00,1959-12-31 23:59:59";
// The form labels_text gives: variable labels as name=text pairs in order of name, a space, then
// each labelled column with its code:text pairs in braces. A change of that layout breaks this
// string and the ones written out in the tests below.
const char* kPeopleLabels = "age=Age in years;income=Monthly income;sex=Sex; sex{1:male;2:female;}";

// One expected table serves all four releases, so a difference between releases shows up as a
// failure that names the file.
TEST(ReadDta, EveryReleaseGivesTheSameTableAndLabels) {
    for (const char* name : {"people114.dta", "people117.dta", "people118.dta", "people119.dta"}) {
        DataFile file = read_dta(kFixtures + name);
        const std::string release(name);
        // Long texts of unlimited width came with release 117, so the 114 file has no notes column
        // and the check is skipped for it.
        if (release != "people114.dta") {
            const ObjectData& notes = file.frame.column("notes").objects();
            EXPECT_EQ(notes.text(0), "short") << name;
            // 3000 bytes is more than the 2,045 a fixed-width Stata text can hold, so this value
            // has to come from the file's separate store of long texts.
            EXPECT_EQ(notes.text(1), std::string(3000, 'x')) << name;
            EXPECT_EQ(notes.text(2), "") << name;
            // Without this column the frame matches kPeople, which has to describe the 114 file
            // too. It is also why file is not const here.
            file.frame.drop("notes");
        }
        EXPECT_EQ(frame_text(file.frame), kPeople) << name;
        EXPECT_EQ(labels_text(file), kPeopleLabels) << name;
    }
}

TEST(ReadDta, AFileWithoutObservations) {
    const DataFile file = read_dta(kFixtures + "empty118.dta");
    EXPECT_EQ(file.frame.nrows(), 0u);
    // With no rows the columns still keep their names and kinds; the equals sign is followed by
    // nothing.
    EXPECT_EQ(frame_text(file.frame), "a:int32= b:object=");
}

TEST(ReadSav, NumbersDatesTimesAndUserMissingValues) {
    for (const char* name : {"people.sav", "people_z.sav"}) {
        const DataFile file = read_sav(kFixtures + name);
        // Both files must give this same table. SPSS counts time in seconds and durations have no
        // day of their own, so those in dur land on the day that Stata counts from: an hour and a
        // half reads as 1960-01-01 01:30:00. A missing text (grade) and an empty one (note) stay
        // distinct.
        EXPECT_EQ(frame_text(file.frame),
                  "id:float64=1.0,2.0,3.0 score:float64=12.5,NA,-1.25 grade:object=a,b,NA "
                  "when:datetime64[ns]=1990-05-17,1985-01-01,NA "
                  "at:datetime64[ns]=2020-01-02 03:04:05,1960-01-01 00:00:00,NA "
                  "dur:datetime64[ns]=1960-01-01 01:30:00,1960-01-01 00:00:05,NA "
                  "note:object=first,second,")
            << name;
        // Floating-point codes print as #99.000000 and text codes in quotes, unlike the plain
        // whole numbers from a .dta file. The label on 99 is kept although no cell of score shows
        // 99 in the frame.
        EXPECT_EQ(labels_text(file),
                  "grade=Grade;score=Test score; grade{'a':top;'b':good;} "
                  "score{#1.500000:one and a half;#99.000000:absent;}")
            << name;
    }
    // A file haven writes (fixtures/make_user_missing.R): declared missing texts, short and
    // long, a declared range of texts and a declared number read as missing, as haven reads
    // them.
    const DataFile haven = read_sav(kFixtures + "user_missing.sav");
    EXPECT_EQ(frame_text(haven.frame),
              "id:float64=1.0,2.0,3.0,4.0 answer:object=yes,NA,no,NA "
              "comment:object=xxxxxxxxxxxxxxxxxxxx,NA,fine,NA grade:object=b,NA,a,NA "
              "code:float64=1.0,NA,2.0,NA");
}

TEST(ReadDta, BrokenFilesAreClearErrors) {
    ScratchDir dir;
    std::ifstream in(kFixtures + "people118.dta", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Four ways to fail: cut in the middle, cut after 40 bytes, content of another kind, and no
    // content at all.
    const std::string cases[] = {bytes.substr(0, bytes.size() / 2), bytes.substr(0, 40),
                                 "not a stata file at all", ""};
    for (const std::string& content : cases) {
        const std::string path = dir.write("broken.dta", content);
        // A try block instead of EXPECT_THROW, because the error's type_name has to be looked at
        // as well as its C++ type. An exception of another type leaves the test and fails it.
        try {
            read_dta(path);
            ADD_FAILURE() << "no error for " << content.size() << " bytes";
        } catch (const UnexpectedError& e) {
            EXPECT_STREQ(e.type_name(), "ReadstatError");
        }
    }
    // A path that does not exist is reported through the same exception class as a damaged file.
    EXPECT_THROW(read_dta(dir.file("absent.dta")), UnexpectedError);
}

// Release 113, read by ReadStat: a value-label name that fills its 33 bytes has no end, and
// the file is refused as damaged, naming what is wrong (fixtures/make_dta_older.py).
TEST(ReadDta, AnOlderReleaseWhoseValueLabelNameHasNoEndIsDamaged) {
    // The intact file is read first, which shows that the refusals below come from the damage and
    // not from the release or the rest of the layout.
    const DataFile file = read_dta(kFixtures + "label113.dta");
    EXPECT_EQ(frame_text(file.frame), "x0:int8=1");
    // The text starts with a space because the part for variable labels is empty.
    EXPECT_EQ(labels_text(file), " x0{1:one;}");
    // The name is stored in two places, with the variable that uses the labels and with the table
    // that defines them. The message says which of the two is damaged, and only the first can name
    // the variable.
    const std::pair<const char*, const char*> damaged[] = {
        {"damaged/label113_unended.dta",
         "the value-label name of x0 does not end within its 33 bytes"},
        {"damaged/label113_table_unended.dta",
         "the value-label name of a table of value labels does not end within its 33 bytes"},
    };
    for (const auto& [name, why] : damaged) {
        const std::string path = kFixtures + name;
        try {
            read_dta(path);
            ADD_FAILURE() << name << " was read";
        } catch (const UnexpectedError& e) {
            EXPECT_STREQ(e.type_name(), "ReadstatError");
            // The whole message is compared, path included, so the reader has to pass on the path
            // exactly as it was given.
            EXPECT_EQ(std::string(e.what()), "damaged file " + path + ": " + why);
        }
    }
}

// ----- writing

Frame every_kind() {
    // Three rows for each kind of column a frame can bring to the writer, with the missing value
    // of that kind where it has one. EachKindIsStoredAsATypeThatHoldsIt spells out what comes
    // back, in this column order, so a column added here needs its text there.
    Frame frame;
    frame.set("i8", Column(std::vector<int8_t>{1, -2, 3}));
    // 2147483620 and -2147483647 are the two ends of what a Stata long holds, so this column just
    // fits and comes back as int32.
    frame.set("i32", Column(std::vector<int32_t>{2147483620, 0, -2147483647}));
    frame.set("wide", Column(std::vector<int32_t>{2147483647, 0, 1}));  // beyond Stata's long
    frame.set("i64", Column(std::vector<int64_t>{10, 20, 30}));
    frame.set("f32", Column(std::vector<float>{0.5f, kNaN, 1.0f}));
    frame.set("f64", Column(std::vector<double>{0.1, kNaN, -1e300}));
    frame.set("flag", Column::bools({1, 0, 1}));
    // A text, a missing value and an empty text. Stata has no missing text, so the last two both
    // come back empty.
    ObjectData text;
    text.push_text("caf\u00e9");
    text.push_missing();
    text.push_text("");
    frame.set("text", Column(std::move(text)));
    // 5000 bytes do not fit a fixed-width text, so the column has to be stored as a long text.
    frame.set("longtext", Column(std::vector<std::string>{std::string(5000, 'y'), "", "z"}));
    // One text among the numbers makes the whole column text: it comes back as 1, a and 2.5.
    ObjectData mixed;
    mixed.push_int(1);
    mixed.push_text("a");
    mixed.push_float(2.5);
    frame.set("mixed", Column(std::move(mixed)));
    // With numbers, truth values and missing values but no text, an object column is stored as
    // float64: true becomes 1.0 and the gap stays missing.
    ObjectData numbers;
    numbers.push_int(1);
    numbers.push_missing();
    numbers.push_bool(true);
    frame.set("numbers", Column(std::move(numbers)));
    const int64_t day = kNanosPerDay;
    // Whole days on both sides of 1970, where the nanosecond count starts: -day is 1969-12-31.
    // They come back without a time of day.
    frame.set("day", Column::datetimes({days_from_civil(1960, 1, 1) * day, kNaT, -day}));
    frame.set("moment",
              Column::datetimes({days_from_civil(2020, 1, 2) * day + 1'500'000'000, 0, kNaT}));
    // Codes index the categories and -1 means missing, so the rows are hi, missing, lo. They are
    // stored as plain texts, and the missing one comes back empty.
    frame.set("cat", Column::category({1, -1, 0}, Column(std::vector<std::string>{"lo", "hi"})));
    return frame;
}

TEST(WriteDta, EachKindIsStoredAsATypeThatHoldsIt) {
    ScratchDir dir;
    const std::string path = dir.file("kinds.dta");
    write_dta(every_kind(), path);
    DataFile back = read_dta(path);
    // The long text is compared by itself and then dropped, which keeps 5000 letters out of the
    // expected string below.
    EXPECT_EQ(back.frame.column("longtext").objects().text(0), std::string(5000, 'y'));
    back.frame.drop("longtext");
    EXPECT_EQ(frame_text(back.frame),
              "i8:int8=1,-2,3 i32:int32=2147483620,0,-2147483647 "
              "wide:float64=2147483647.0,0.0,1.0 i64:int32=10,20,30 "
              "f32:float32=0.5,NA,1.0 f64:float64=0.1,NA,-1e+300 flag:int8=1,0,1 "
              "text:object=caf\u00e9,, mixed:object=1,a,2.5 numbers:float64=1.0,NA,1.0 "
              "day:datetime64[ns]=1960-01-01,NA,1969-12-31 "
              "moment:datetime64[ns]=2020-01-02 00:00:01.500,1970-01-01 00:00:00.000,NA "
              "cat:object=hi,,lo");
}

TEST(WriteDta, KeepsVariableAndValueLabels) {
    Frame frame;
    frame.set("sex", Column(std::vector<int64_t>{1, 2, 1}));
    frame.set("name", Column(std::vector<std::string>{"a", "b", "c"}));
    const VariableLabels variable_labels = {{"sex", "Sex of the person"}, {"name", "Given name"}};
    // Whole codes are kept, even when given as a float (2.0 becomes 2), and so is .a, one of
    // Stata's missing codes. The label on 2.5 and those of the text column name are left out of
    // the file without an error, because Stata labels only whole numbers and missing codes.
    const ValueLabels value_labels = {{"sex",
                                       {{Cell::of_int(1), "male"},
                                        {Cell::of_float(2.0), "female"},
                                        {Cell::of_float(2.5), "not a whole number"},
                                        {Cell::of_text(".a"), "refused"}}},
                                      {"name", {{Cell::of_text("a"), "texts cannot be labelled"}}}};
    ScratchDir dir;
    const std::string path = dir.file("labels.dta");
    write_dta(frame, path, variable_labels, value_labels);
    const DataFile back = read_dta(path);
    EXPECT_EQ(labels_text(back),
              "name=Given name;sex=Sex of the person; sex{1:male;2:female;'.a':refused;}");
    // Read, save and read again: nothing is lost.
    write_dta(back.frame, path, back.variable_labels, back.value_labels);
    // The second write replaces the file that back was read from, so labels as the reader returns
    // them, the text code .a included, must be acceptable to the writer.
    EXPECT_EQ(labels_text(read_dta(path)), labels_text(back));
}

TEST(WriteDta, RefusedNamesLeaveTheOldFile) {
    ScratchDir dir;
    const std::string path = dir.write("old.dta", "old content");
    // A leading digit, a blank, a hyphen, and a word Stata reserves for a storage type.
    const std::string names[] = {"1st", "a b", "with-dash", "long"};
    for (const std::string& name : names) {
        Frame frame;
        frame.set(name, Column(std::vector<int64_t>{1}));
        try {
            write_dta(frame, path);
            ADD_FAILURE() << "no error for " << name;
        } catch (const UnexpectedError& e) {
            EXPECT_STREQ(e.type_name(), "ReadstatError") << name;
        }
    }
    std::ifstream in(path);
    std::string content;
    std::getline(in, content);
    // The refused writes had the path of an existing file, and its content must be untouched after
    // all four.
    EXPECT_EQ(content, "old content");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    // One file means that no temporary file was left beside the old one.
    EXPECT_EQ(files, 1u);
}

// Each integer column takes the narrowest Stata type from its own width up that holds its
// values (pandas' writer does the same; Stata's missing codes sit above 100, 32,740 and
// 2,147,483,620), and reads back in the kind of that type.
TEST(WriteDta, IntegersTakeTheNarrowestTypeFromTheirOwnWidthUp) {
    struct Case {
        Column column;
        const char* back;
    };
    // The values sit at the edges of the ranges. -128 fits int8 but not a Stata byte, which starts
    // at -127, so it moves up to int16; 2147483621 is one above the largest long and becomes a
    // double. Nothing is narrowed below its own width: 1 and 2 in an int16 column stay int16.
    // Stata has no 64-bit integer, so int64 starts at int32.
    const Case cases[] = {
        {Column(std::vector<int8_t>{-127, 100}), "x:int8=-127,100"},
        {Column(std::vector<int8_t>{101}), "x:int16=101"},
        {Column(std::vector<int8_t>{-128}), "x:int16=-128"},
        {Column(std::vector<int16_t>{1, 2}), "x:int16=1,2"},
        {Column(std::vector<int16_t>{32741}), "x:int32=32741"},
        {Column(std::vector<int32_t>{2147483620}), "x:int32=2147483620"},
        {Column(std::vector<int32_t>{2147483621}), "x:float64=2147483621.0"},
        {Column(std::vector<int64_t>{1, -2147483647}), "x:int32=1,-2147483647"},
        {Column(std::vector<int64_t>{-2147483648}), "x:float64=-2147483648.0"},
        {Column::bools({1, 0}), "x:int8=1,0"},
        {Column(std::vector<float>{0.25f}), "x:float32=0.25"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        Frame frame;
        frame.set("x", c.column);
        write_dta(frame, dir.file("w.dta"));
        // Each case writes over the file of the case before, so the read must follow its own
        // write.
        EXPECT_EQ(frame_text(read_dta(dir.file("w.dta")).frame), c.back);
    }
}

TEST(WriteDta, NamesStartingWithAnUnderscoreAreStataNames) {
    Frame frame;
    // _merge is the column Stata's merge command creates, so a merged frame must be writable under
    // this name.
    frame.set("_merge", Column(std::vector<int64_t>{3}));
    ScratchDir dir;
    write_dta(frame, dir.file("m.dta"));
    EXPECT_EQ(frame_text(read_dta(dir.file("m.dta")).frame), "_merge:int32=3");
}

}  // namespace
}  // namespace quobel::io::stata_spss
