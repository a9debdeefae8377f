/*
 * Checks how one command line is cut into the fields of a Command, which lines give no command and
 * which are refused. Most checks are tables: a line goes through parse_command, and the result is
 * turned into one string by picture, so a row pins every field that is set and, by silence, those
 * that are not. Refusals have a table of their own with the exception type and exact message. The
 * remaining tests look at lookups and printing on a parsed Command and at the helpers for weights,
 * by prefixes and row ranges.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "lang/command.h"

namespace quobel {
namespace {

// The bars show where one item ends, so [a b.dta|c.dta] is two files, the first with a blank in
// its name. A list holding one empty text prints as [].
std::string list(const std::vector<std::string>& items) {
    std::string joined;
    for (const auto& item : items) joined += (joined.empty() ? "" : "|") + item;
    return "[" + joined + "]";
}

// Every field that differs from an empty record, in field order.
std::string picture(const Command& c) {
    // The name is shown even when nothing else is set. Each field below adds its part only when it
    // is present, so a field the parser sets by mistake appears as extra text and fails the row.
    std::string out = "name=" + c.name;
    if (c.prefix) out += "; prefix=" + *c.prefix;
    if (!c.by_vars.empty()) out += "; by=" + list(c.by_vars);
    if (c.by_sorts) out += "; bysort";
    if (!c.body.empty()) out += "; body=" + c.body;
    if (c.if_exp) out += "; if=" + *c.if_exp;
    // An open upper end prints as l: 5/l runs to the last row, while 5/5 is a single row.
    if (c.in_range)
        out += "; in=" + std::to_string(c.in_range->first) + "/" +
               (c.in_range->last ? std::to_string(*c.in_range->last) : "l");
    // The question mark would show a weight kind that was stored without its expression.
    if (c.weight_kind) out += "; weight=" + *c.weight_kind + ":" + c.weight_exp.value_or("?");
    // using_file and using_files are printed separately so that a row checks both: in the tables
    // below the first is the first item of the second.
    if (c.using_file) out += "; using=" + *c.using_file;
    if (!c.using_files.empty()) out += "; files=" + list(c.using_files);
    if (!c.options.empty()) {
        out += "; options=";
        // A bare option prints as its name alone and one with a value as name(value), so opt=val
        // and opt(val) give the same picture.
        for (const auto& [name, value] : c.options)
            out += name + (value.is_bare() ? "" : "(" + value.text() + ")") + " ";
        // Removes the blank after the last option. The list is not empty here, so there is one to
        // remove.
        out.pop_back();
    }
    return out;
}

struct ParseCase {
    const char* line;
    const char* expected;  // the picture, or "absent"
};

class ParseCommand : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommand, CutsTheLineIntoItsFields) {
    const std::optional<Command> parsed = parse_command(GetParam().line);
    // A line without a command gives an empty optional, which is not an error; a refused line
    // throws and is tested in ParseRefusal.
    EXPECT_EQ(parsed ? picture(*parsed) : "absent", GetParam().expected) << GetParam().line;
}

// Blank lines and comment lines give no command. The command name is put in lower case, letters
// outside ASCII included (É becomes é). Runs of blanks shrink to one, but not inside double
// quotes, and // inside quotes is text. The rest of the line keeps its case.
INSTANTIATE_TEST_SUITE_P(
    Shape, ParseCommand,
    testing::Values(ParseCase{"summarize x", "name=summarize; body=x"},
                    ParseCase{"  Summarize x y , detail ",
                              "name=summarize; body=x y; options=detail"},
                    ParseCase{"", "absent"}, ParseCase{"   ", "absent"},
                    ParseCase{"// note", "absent"}, ParseCase{"* note", "absent"},
                    ParseCase{"  * note", "absent"},
                    ParseCase{"summarize x // note", "name=summarize; body=x"},
                    // A // inside double quotes is text: the quoted text keeps it whole.
                    ParseCase{R"(di "a//b")", R"(name=di; body="a//b")"},
                    ParseCase{R"(label variable id "source: http://x.org" // why)",
                              R"(name=label; body=variable id "source: http://x.org")"},
                    ParseCase{R"(di "a" // "b")", R"(name=di; body="a")"},
                    ParseCase{"gen z = x*2", "name=gen; body=z = x*2"},
                    ParseCase{"list   a    b", "name=list; body=a b"},
                    ParseCase{R"(di "a   b")", R"(name=di; body="a   b")"},
                    ParseCase{"ÉCRIRE x", "name=écrire; body=x"}));

// A colon ends a prefix only after a head that is by, a form of bysort, or svy; the colon in 1:1
// and one inside quotes or parentheses do not count. One prefix is taken per line, so after by x:
// the word svy: becomes the command name. A second word after svy, such as linearized, is dropped.
// In bysort x (y) the part in parentheses stays one item, with its parentheses.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, ParseCommand,
    testing::Values(ParseCase{"by x: summarize y", "name=summarize; by=[x]; body=y"},
                    ParseCase{"BYS x (y): gen z = 1", "name=gen; by=[x|(y)]; bysort; body=z = 1"},
                    ParseCase{"bysor x: list", "name=list; by=[x]; bysort"},
                    ParseCase{"bysort a b: list", "name=list; by=[a|b]; bysort"},
                    ParseCase{"by: list", "name=list"},
                    ParseCase{"b x: list", "name=b; body=x: list"},
                    ParseCase{"by(x): list", "name=by(x):; body=list"},  // the head is by(x)
                    ParseCase{"svy: mean y", "name=mean; prefix=svy; body=y"},
                    ParseCase{"SVY: mean y", "name=mean; prefix=svy; body=y"},
                    ParseCase{"svy linearized: mean y", "name=mean; prefix=svy; body=y"},
                    ParseCase{"by x: svy: mean y", "name=svy:; by=[x]; body=mean y"},
                    ParseCase{R"(merge 1:1 id using "file.dta")",
                              "name=merge; body=1:1 id; using=file.dta; files=[file.dta]"},
                    ParseCase{R"(list if s == "a:b")", R"(name=list; if=s == "a:b")"},
                    ParseCase{"by x(a:b): list", "name=list; by=[x(a:b)]"},
                    // A colon that is no prefix brings the whole line back, // included.
                    ParseCase{
                        "merge 1:1 id using other // note",
                        "name=merge; body=1:1 id; using=other // note; files=[other // note]"},
                    ParseCase{"import delimited using http://host/a.csv",
                              "name=import; body=delimited; using=http://host/a.csv; "
                              "files=[http://host/a.csv]"}));

// The short kinds are spelled out and case is ignored: PW becomes pweight. The first = separates
// kind and expression, so [pw==1] gives the expression =1. A subscript stays in the text it
// belongs to, and a weight that follows a subscript stays in the body as well. No blank is needed
// around the brackets.
INSTANTIATE_TEST_SUITE_P(
    Weights, ParseCommand,
    testing::Values(
        ParseCase{"summarize x [aw=w] if y > 0",
                  "name=summarize; body=x; if=y > 0; weight=aweight:w"},
        ParseCase{"summarize x [ PW = w ]", "name=summarize; body=x; weight=pweight:w"},
        ParseCase{"tab a [fweight=n*2]", "name=tab; body=a; weight=fweight:n*2"},
        ParseCase{"reg y x [iw=w], robust", "name=reg; body=y x; weight=iweight:w; options=robust"},
        ParseCase{"gen y = x[_n-1]", "name=gen; body=y = x[_n-1]"},
        ParseCase{"gen y = x[_n-1] [pw=w]", "name=gen; body=y = x[_n-1] [pw=w]"},
        ParseCase{"summarize x [pw==1]", "name=summarize; body=x; weight=pweight:=1"},
        ParseCase{"replace y = 1 if x[_n==1]", "name=replace; body=y = 1; if=x[_n==1]"},
        ParseCase{"gen y = x[x_1=2]", "name=gen; body=y = x[x_1=2]"},
        ParseCase{"summarize x[aw=w]if y", "name=summarize; body=x; if=y; weight=aweight:w"}));

// In a range, f as the first bound is row 1, l as the last leaves the end open, and a single
// number is both bounds. The words are matched in lower case with a blank after them, so IF and
// if(x>1) stay in the body. Text after using belongs to the file name, even "if x", so a condition
// has to come before it. Quoted file names are split into a list, while an unquoted name may hold
// blanks and is one file.
INSTANTIATE_TEST_SUITE_P(
    IfInUsing, ParseCommand,
    testing::Values(ParseCase{"list x if y > 0 in 1/5", "name=list; body=x; if=y > 0; in=1/5"},
                    // Both orders are read: an `in` before the `if` is a range too.
                    ParseCase{"list x in 1/5 if y > 0", "name=list; body=x; if=y > 0; in=1/5"},
                    ParseCase{"count in 1/3 if id > 1", "name=count; if=id > 1; in=1/3"},
                    ParseCase{"list x in 1/5", "name=list; body=x; in=1/5"},
                    ParseCase{"list in f/20", "name=list; in=1/20"},
                    ParseCase{"list in 5/L", "name=list; in=5/l"},
                    ParseCase{"list in 5", "name=list; in=5/5"},
                    ParseCase{"list in F/l", "name=list; in=1/l"},
                    ParseCase{"list in -5/l", "name=list; in=-5/l"},
                    ParseCase{"list in -10/-1", "name=list; in=-10/-1"},
                    ParseCase{"list in  2 / 4 ", "name=list; in=2/4"},
                    ParseCase{"list in +3", "name=list; in=3/3"},
                    ParseCase{"list x IF y", "name=list; body=x IF y"},
                    ParseCase{"list if(x>1)", "name=list; body=if(x>1)"},
                    ParseCase{"list x if  a   ==  \"p  q\"", "name=list; body=x; if=a == \"p  q\""},
                    ParseCase{R"(append using "a b.dta" c.dta)",
                              "name=append; using=a b.dta; files=[a b.dta|c.dta]"},
                    ParseCase{"append using my  data.dta",
                              "name=append; using=my data.dta; files=[my data.dta]"},
                    ParseCase{"merge 1:1 id using other if x",
                              "name=merge; body=1:1 id; using=other if x; files=[other if x]"},
                    ParseCase{"use x if y using f.dta",
                              "name=use; body=x; if=y; using=f.dta; files=[f.dta]"},
                    ParseCase{"append using", "name=append"},
                    ParseCase{R"(append using "")", "name=append; using=; files=[]"}));

// Option names are put in lower case. A repeated option keeps its first place and takes its last
// value: by(a) detail by(c) gives by(c) detail. Quotes are removed from a value after = but kept
// inside parentheses. A comma inside parentheses does not separate options, empty places between
// commas are skipped, and a parenthesis left open runs to the end of the line. After the first
// comma the word if is an option like any other.
INSTANTIATE_TEST_SUITE_P(
    Options, ParseCommand,
    testing::Values(
        ParseCase{"tab x, by(a b) detail opt=val Opt2",
                  "name=tab; body=x; options=by(a b) detail opt(val) opt2"},
        ParseCase{"tab x, b(c(d)e)", "name=tab; body=x; options=b(c(d)e)"},
        ParseCase{R"(graph x, title("a, b"))", R"(name=graph; body=x; options=title("a, b"))"},
        ParseCase{"tab x, opt(unclosed", "name=tab; body=x; options=opt(unclosed)"},
        ParseCase{"tab x, by(a) detail by(c)", "name=tab; body=x; options=by(c) detail"},
        ParseCase{"tab x, a( p ),,b", "name=tab; body=x; options=a(p) b"},
        ParseCase{R"(save f, saving="x.dta")", "name=save; body=f; options=saving(x.dta)"},
        ParseCase{"su x, DETAIL", "name=su; body=x; options=detail"},
        ParseCase{"su x, größe(1) x_2", "name=su; body=x; options=größe(1) x_2"},
        ParseCase{"su x,", "name=su; body=x"},
        ParseCase{"su x, if y", "name=su; body=x; options=if y"},
        ParseCase{"su x in 1/3, by(a, b)", "name=su; body=x; in=1/3; options=by(a, b)"}));

TEST(ParseCommand, KeepsTheLineAsReceived) {
    const auto parsed = parse_command("  Summarize x y , detail ");
    ASSERT_TRUE(parsed);
    // source keeps the outer blanks and the capital S that name and body lose.
    EXPECT_EQ(parsed->source, "  Summarize x y , detail ");
}

TEST(ParseCommand, GivesOptionsInOrderWithTheirValues) {
    // detail is given twice, and the printed form below lists it once, at its first place.
    const auto parsed = parse_command("tab x, detail by(a b) opt=val detail");
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->has("detail"));
    // The parser stores names in lower case and the lookup does not fold case, so callers must ask
    // in lower case.
    EXPECT_FALSE(parsed->has("Detail"));
    EXPECT_TRUE(parsed->option("detail")->is_bare());
    EXPECT_EQ(parsed->option("by")->text(), "a b");
    // Without a default a missing option is an empty optional; with one, the default itself is
    // returned, which is why the next line calls text() directly.
    EXPECT_EQ(parsed->option("nope"), std::nullopt);
    EXPECT_EQ(parsed->option("nope", OptionValue("5")).text(), "5");
    // The printed form follows Python: None for an absent part, True for a bare option, and texts
    // in single quotes.
    EXPECT_EQ(parsed->to_string(),
              "Command(name='tab', body='x', if=None, weight=None, "
              "options={'detail': True, 'by': 'a b', 'opt': 'val'})");
}

TEST(ParseCommand, PrintsConditionAndWeightAsLiterals) {
    const auto parsed = parse_command("su x [aw=w] if s == \"it's\"");
    ASSERT_TRUE(parsed);
    // The condition holds both kinds of quote, so the single one is escaped inside the literal.
    // For the weight the kind is printed without its expression w.
    EXPECT_EQ(parsed->to_string(),
              "Command(name='su', body='x', if='s == \"it\\'s\"', weight='aweight', "
              "options={})");
}

// Names the exception class a refusal must have, since callers can tell the three apart.
enum class Kind { Command, Stata, Unexpected };

struct RefusalCase {
    const char* line;
    Kind kind;
    const char* message;
};

class ParseRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ParseRefusal, RefusesWithTheMessage) {
    const RefusalCase& c = GetParam();
    // Each handler compares the kind too, so the right message thrown as the wrong class still
    // fails. An exception of any other class leaves the test and fails it.
    try {
        parse_command(c.line);
        FAIL() << "no error for " << c.line;
    } catch (const CommandError& error) {
        EXPECT_EQ(c.kind, Kind::Command) << c.line;
        EXPECT_STREQ(error.what(), c.message) << c.line;
    } catch (const StataError& error) {
        EXPECT_EQ(c.kind, Kind::Stata) << c.line;
        EXPECT_STREQ(error.what(), c.message) << c.line;
    } catch (const UnexpectedError& error) {
        EXPECT_EQ(c.kind, Kind::Unexpected) << c.line;
        // UnexpectedError covers several error names, so this one is checked as well: a bound that
        // is not a whole number is a ValueError.
        EXPECT_STREQ(error.type_name(), "ValueError");
        EXPECT_STREQ(error.what(), c.message) << c.line;
    }
}

// The text quoted after "near:" is cut to 20 characters, as in -abcdefghijklmnopqrs; the arrows
// take three bytes each in UTF-8 and show that characters are counted, not bytes. A value in
// parentheses must touch its option name, and one after = ends at a blank, so saving="my file"
// stops at the last quote. A number too large for an integer is out of range, not unreadable. The
// words f and l count as bounds only beside a slash.
INSTANTIATE_TEST_SUITE_P(
    Messages, ParseRefusal,
    testing::Values(
        RefusalCase{"by x:", Kind::Command, "empty command: by x:"},
        // No block comments: a line that opens one says so, most of all one never closed.
        RefusalCase{"/* a note", Kind::Command,
                    "a /* comment must close on its line, and such comments are not read; a "
                    "comment line starts with *, and // starts a comment at the end of a line"},
        RefusalCase{"  /*", Kind::Command,
                    "a /* comment must close on its line, and such comments are not read; a "
                    "comment line starts with *, and // starts a comment at the end of a line"},
        RefusalCase{"/* a note */", Kind::Command,
                    "comments between /* and */ are not read; a comment line starts with *, and "
                    "// starts a comment at the end of a line"},
        RefusalCase{", detail", Kind::Command, "empty command: , detail"},
        RefusalCase{" [aw=w] ", Kind::Command, "empty command:  [aw=w] "},
        RefusalCase{"gen y = x[1", Kind::Command, "unclosed ["},
        RefusalCase{"summarize x [abc=1]", Kind::Command, "unknown weight type [abc=...]"},
        RefusalCase{"summarize x [ ABC = 1]", Kind::Command, "unknown weight type [abc=...]"},
        RefusalCase{"list x if", Kind::Command, "'if' with nothing after it"},
        RefusalCase{"list x if in 1/2", Kind::Command, "'if' with nothing after it"},
        RefusalCase{"tab x, (bad)", Kind::Command, "cannot read options near: (bad)"},
        RefusalCase{"tab x, opt (v)", Kind::Command, "cannot read options near: (v)"},
        RefusalCase{"summarize x, detail [aw=w]", Kind::Command,
                    "cannot read options near: [aw=w]"},
        RefusalCase{R"(save f, saving="my file")", Kind::Command, "cannot read options near: \""},
        RefusalCase{"su x, -abcdefghijklmnopqrstuvwxyz", Kind::Command,
                    "cannot read options near: -abcdefghijklmnopqrs"},
        RefusalCase{"su x, →→→→→→→→→→→→→→→→→→→→→→→", Kind::Command,
                    "cannot read options near: →→→→→→→→→→→→→→→→→→→→"},
        RefusalCase{R"(append using "a.dta)", Kind::Command, "unclosed quote in: \"a.dta"},
        // Faults are reported in the order options, weight, words, files, in, if.
        RefusalCase{"su x [abc=1], (bad)", Kind::Command, "cannot read options near: (bad)"},
        RefusalCase{"gen y = x[1, (bad)", Kind::Command, "unclosed ["},
        RefusalCase{"su [abc=1] if", Kind::Command, "unknown weight type [abc=...]"},
        // `in` before `if` is a range too, so its bound is read (and refused) first.
        RefusalCase{"su x in 0 if", Kind::Stata, "observation numbers out of range"},
        RefusalCase{"su x in 1 if", Kind::Command, "'if' with nothing after it"},
        RefusalCase{"su x if in 0", Kind::Stata, "observation numbers out of range"},
        // An empty bound or position 0 is refused rather than meaning every row.
        RefusalCase{"drop in", Kind::Stata, "observation numbers out of range"},
        RefusalCase{"drop in /l", Kind::Stata, "observation numbers out of range"},
        RefusalCase{"drop in 5/", Kind::Stata, "observation numbers out of range"},
        RefusalCase{"drop in 0/5", Kind::Stata, "observation numbers out of range"},
        RefusalCase{"drop in 2/-0", Kind::Stata, "observation numbers out of range"},
        RefusalCase{"drop in 99999999999999999999", Kind::Stata,
                    "observation numbers out of range"},
        RefusalCase{"list in 1.5", Kind::Unexpected,
                    "invalid literal for int() with base 10: '1.5'"},
        RefusalCase{"list in f", Kind::Unexpected, "invalid literal for int() with base 10: 'f'"},
        RefusalCase{"list in l", Kind::Unexpected, "invalid literal for int() with base 10: 'l'"},
        RefusalCase{"list in 2/x", Kind::Unexpected, "invalid literal for int() with base 10: 'x'"},
        RefusalCase{"list in 1 2", Kind::Unexpected,
                    "invalid literal for int() with base 10: '1 2'"}));

struct WeightCase {
    const char* text;
    // Position of the opening bracket in text, counted from 0 in characters and not in bytes, as
    // the case with é shows.
    long bracket_at;
    bool expected;
};

class LooksLikeAWeight : public testing::TestWithParam<WeightCase> {};

TEST_P(LooksLikeAWeight, TellsAWeightFromASubscript) {
    EXPECT_EQ(looks_like_a_weight(GetParam().text, GetParam().bracket_at), GetParam().expected)
        << GetParam().text;
}

// A weight is a word of letters followed by a single =. The subscripts fail on different points:
// no = at all, a comparison with ==, a word with an underscore and a digit (x_1), or no word
// before the = sign. In the last case é takes two bytes, so the bracket is at character 2 but at
// byte 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, LooksLikeAWeight,
    testing::Values(WeightCase{"x [pw=w]", 2, true}, WeightCase{"x [Aweight = w]", 2, true},
                    WeightCase{"x[_n-1]", 1, false}, WeightCase{"x[1]", 1, false},
                    WeightCase{"x[_n==1]", 1, false}, WeightCase{"x[a==b]", 1, false},
                    WeightCase{"x[x_1=2]", 1, false}, WeightCase{"x[=2]", 1, false},
                    WeightCase{"é [fw=n]", 2, true}));

TEST(ByPrefix, KnowsByAndTheFormsOfBysort) {
    // Each form from bys upwards comes back as the full word bysort in lower case, so a caller
    // needs to compare with just two results.
    for (const char* head : {"bys", "byso", "bysor", "bysort", "BYSORT"})
        EXPECT_EQ(by_prefix(head), "bysort") << head;
    EXPECT_EQ(by_prefix("by"), "by");
    EXPECT_EQ(by_prefix("By"), "by");
    // The whole head has to match: b is too short to be a form of by, and bysorts is not accepted
    // for starting with bysort.
    for (const char* head : {"b", "", "bysorts", "bx", "sort"})
        EXPECT_EQ(by_prefix(head), std::nullopt) << head;
}

TEST(InRange, CountsNegativePositionsFromTheEnd) {
    using Rows = std::pair<long long, long long>;
    // Position -k of n rows is n - k + 1, so -5 of 100 is 96 and -1 is row 100. A missing upper
    // bound becomes the number of rows.
    EXPECT_EQ((InRange{-5, std::nullopt}.resolved(100)), (Rows{96, 100}));
    EXPECT_EQ((InRange{-10, -1}.resolved(100)), (Rows{91, 100}));
    EXPECT_EQ((InRange{3, 5}.resolved(100)), (Rows{3, 5}));
    EXPECT_EQ((InRange{8, std::nullopt}.resolved(10)), (Rows{8, 10}));
    // The result is not cut to the rows that exist: -5 of 3 gives 3 - 5 + 1 = -1. A caller has to
    // handle a first row below 1 before using it as an index.
    EXPECT_EQ((InRange{-5, std::nullopt}.resolved(3)), (Rows{-1, 3}));
}

TEST(WeightFullName, MapsTheEightWords) {
    // Four kinds, each in a short and a full form. A full word maps to itself, so the parser can
    // look up either form without asking which it has.
    EXPECT_EQ(WEIGHT_FULL_NAME.size(), 8u);
    EXPECT_EQ(WEIGHT_FULL_NAME.at("pw"), "pweight");
    EXPECT_EQ(WEIGHT_FULL_NAME.at("aw"), "aweight");
    EXPECT_EQ(WEIGHT_FULL_NAME.at("fw"), "fweight");
    EXPECT_EQ(WEIGHT_FULL_NAME.at("iweight"), "iweight");
}

}  // namespace
}  // namespace quobel
