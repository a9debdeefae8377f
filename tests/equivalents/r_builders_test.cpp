// The R each builder writes for a command line, and each refusal, through the registry.
#include <gtest/gtest.h>

#include <stdexcept>

#include "equivalents/r_block.h"
#include "equivalents/r_builders.h"
#include "lang/command.h"
#include "session/registry.h"
#include "session/session.h"

namespace quobel::equivalents {
namespace {

using Lines = std::vector<std::string>;

// Starts the line for a deliberate refusal, which a builder makes by throwing NoRForm.
const std::string REFUSED = "# no R form for this one: ";
// Starts the line for a failure inside a builder, as with the command bodies the tests below
// damage on purpose. Keeping the two prefixes apart makes a test fail if a refusal turns into an
// error or the reverse.
const std::string FAILED = "# the R for this could not be worked out: ";

struct Case {
    std::string name;  // the registry name
    std::string line;
    Lines body;  // the statements, or the one comment line
};

// Runs the real builders, where the fixture for the block's assembly uses fakes. The session
// starts with no data loaded, so most of the R here is worked out from the command line alone;
// tests that need more set a field of the session first.
class RBuildersTest : public testing::Test {
  protected:
    RBuildersTest() : session(registry) {}

    // Only the body is looked at: library lines and the definition of stata_missing belong to the
    // preamble and do not show in the expectations, even where a statement calls the helper.
    Lines body_of(const std::string& name, const Command& command) {
        return r_parts(name, command, session).body;
    }
    // The line is dereferenced right after parsing, so each case must hold a line the parser
    // accepts. EXPECT lets the remaining cases run after a mismatch, and the command line in the
    // message tells which one failed.
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases)
            EXPECT_EQ(body_of(c.name, *parse_command(c.line)), c.body) << c.line;
    }

    // Must stay above session, which is constructed from it.
    Registry registry;
    Session session;
};

// The file's extension picks the reading or writing function, and an extension with no counterpart
// is refused by name. Without variables, codebook falls back on the first column, df[[1]]; with
// several it describes just the first one named. Patterns such as x* are refused because the
// builder would need the data's variables to spell them out.
TEST_F(RBuildersTest, FileAndInspectionCommands) {
    // Under if, the variable is wrapped in stata_missing so that a missing age counts as above 60,
    // as it does in Stata. An in range becomes a pair of row_number() bounds with both ends
    // included: 1/10 gives rows 1 to 10.
    check({
        {"use", "use \"nss.dta\", clear", {"df <- read_dta(\"nss.dta\")"}},
        {"use", "use data/x.csv", {"df <- read.csv(\"data/x.csv\")"}},
        {"use", "use x.tsv", {"df <- read.delim(\"x.tsv\")"}},
        {"use", "use x.parquet", {"df <- arrow::read_parquet(\"x.parquet\")"}},
        {"use", "use x.json", {"df <- jsonlite::fromJSON(\"x.json\", flatten = TRUE)"}},
        {"use", "use x.ndjson", {"df <- jsonlite::stream_in(file(\"x.ndjson\"))"}},
        {"use", "use book.xlsx", {REFUSED + "no R form for reading book.xlsx"}},
        {"use",
         "use x.json, expand(items)",
         {REFUSED + "the R reads the file without expanding a group"}},
        {"save", "save \"clean.dta\", replace", {"write_dta(df, \"clean.dta\")"}},
        {"save", "save out.csv", {"write.csv(df, \"out.csv\", row.names = FALSE)"}},
        {"save", "save out.sav", {REFUSED + "no R form for writing out.sav"}},
        {"sysuse", "sysuse quob.sample01, clear", {"df <- read_dta(\"quob.sample01.dta\")"}},
        {"clear", "clear", {"df <- NULL"}},
        {"describe", "describe", {"glimpse(df)"}},
        {"describe", "describe state mpce", {"glimpse(df)"}},
        {"count", "count", {"nrow(df)"}},
        {"count", "count if age >= 15", {"df %>% filter((stata_missing(age) >= 15)) %>% nrow()"}},
        {"count",
         "count in 1/10",
         {"df %>% filter(row_number() >= 1 & row_number() <= 10) %>% nrow()"}},
        {"list", "list", {"df %>% head(10)"}},
        {"list", "list if age > 60", {"df %>% filter((stata_missing(age) > 60)) %>% head(10)"}},
        {"list",
         "list state mpce in 1/10",
         {"df %>% filter(row_number() >= 1 & row_number() <= 10) %>% select(state, mpce)"}},
        {"list",
         "list x*",
         {REFUSED + "the varlist word x* has no R form here: name each variable"}},
        {"codebook", "codebook sector", {"df %>% count(sector)", "summary(df$sector)"}},
        {"codebook", "codebook", {"df %>% count(df[[1]])", "summary(df[[1]])"}},
        {"codebook", "codebook sector state", {"df %>% count(sector)", "summary(df$sector)"}},
    });
}

TEST_F(RBuildersTest, UseAndSaveNameTheFileTheSessionUsed) {
    // The command says just nss, while the R has to name a real file. The file the session
    // recorded settles the ending, so the statement reads nss.dta.
    session.last_file = "nss.dta";
    EXPECT_EQ(body_of("use", *parse_command("use nss, clear")),
              Lines{"df <- read_dta(\"nss.dta\")"});
    session.last_file = "clean.dta";
    EXPECT_EQ(body_of("save", *parse_command("save clean")), Lines{"write_dta(df, \"clean.dta\")"});
    session.last_file = "";
    // The name comes from the command itself here; its quotes are taken off, the space inside is
    // kept, and R's own quotes are put round it.
    EXPECT_EQ(body_of("save", *parse_command("save \"a b.dta\"")),
              Lines{"write_dta(df, \"a b.dta\")"});
}

// Rows outside the condition are treated differently by the two assignments: generate leaves them
// NA, as the variable is new, while replace puts the old value back. A storage type such as double
// is dropped, since it has no part in the R.
TEST_F(RBuildersTest, VariableCommands) {
    // Shared by the cases with one name, three names and bracketed groups: the R is written for a
    // single pair, with the new name on the left as dplyr wants it.
    const std::string no_names = REFUSED + "rename takes one old name and one new one";
    // Counting from the end, -3/l starts at n() - 2, because -1 is the last row itself: of ten
    // rows it takes 8, 9 and 10. When drop has both if and in, the two are joined first and the
    // whole is negated, so only rows that meet both go. A name like _x needs backticks, as an R
    // name cannot start with an underscore. In gsort a minus means decreasing; several keys get
    // one flag each, so -a +b c ++d gives TRUE, FALSE, FALSE, FALSE.
    check({
        {"generate",
         "generate double lnmpce = ln(mpce)",
         {"df <- df %>% mutate(lnmpce = log(mpce))"}},
        {"generate",
         "generate y = 1 if x > 2",
         {"df <- df %>% mutate(y = ifelse((stata_missing(x) > 2), 1, NA_real_))"}},
        {"generate",
         "generate y = x in 1/5",
         {"df <- df %>% mutate(y = ifelse(row_number() >= 1 & row_number() <= 5, x, NA_real_))"}},
        {"generate", "generate y", {REFUSED + "no = in the command"}},
        {"replace",
         "replace mpce = 0 if mpce < 0",
         {"df <- df %>% mutate(mpce = ifelse((stata_missing(mpce) < 0), 0, mpce))"}},
        {"replace",
         "replace y = 0 if x > 1 in -3/l",
         {"df <- df %>% mutate(y = ifelse((stata_missing(x) > 1) & row_number() >= n() - 2 & "
          "row_number() <= n(), 0, y))"}},
        {"rename", "rename mpce expenditure", {"df <- df %>% rename(expenditure = mpce)"}},
        {"rename", "rename mpce", {no_names}},
        {"rename", "rename a b c", {no_names}},
        {"rename", "rename (a b) (c d)", {no_names}},
        {"drop", "drop if age < 15", {"df <- df %>% filter(!((stata_missing(age) < 15)))"}},
        {"drop",
         "drop in 1/10",
         {"df <- df %>% filter(!(row_number() >= 1 & row_number() <= 10))"}},
        {"drop",
         "drop if x > 1 in 5/l",
         {"df <- df %>% filter(!((stata_missing(x) > 1) & row_number() >= 5 & row_number() <= "
          "n()))"}},
        {"drop", "drop a b", {"df <- df %>% select(-c(a, b))"}},
        {"drop",
         "drop a-c",
         {REFUSED + "the varlist word a-c has no R form here: name each variable"}},
        {"keep", "keep state sector mpce", {"df <- df %>% select(state, sector, mpce)"}},
        {"keep", "keep in 1/10", {"df <- df %>% filter(row_number() >= 1 & row_number() <= 10)"}},
        {"keep",
         "keep _all",
         {REFUSED + "the varlist word _all has no R form here: name each variable"}},
        // By character code, in any locale: R's radix order works in the C locale.
        {"sort",
         "sort state sector",
         {"df <- df[order(df$state, df$sector, method = \"radix\"), ]"}},
        {"sort", "sort _x", {"df <- df[order(df$`_x`, method = \"radix\"), ]"}},
        {"gsort",
         "gsort -mpce",
         {"df <- df[order(df$mpce, decreasing = TRUE, method = \"radix\"), ]"}},
        {"gsort",
         "gsort -a +b c ++d",
         {"df <- df[order(df$a, df$b, df$c, df$d, decreasing = c(TRUE, FALSE, FALSE, FALSE), "
          "method = \"radix\"), ]"}},
    });
}

// The by() variables become group_by before the mutate and ungroup after it, so that later
// statements do not go on working group by group.
TEST_F(RBuildersTest, Egen) {
    // The common start of the by(state) cases; each adds its own expression and the closing
    // ungroup.
    const std::string grouped = "df <- df %>% group_by(state) %>% mutate(";
    // Function names are matched in any case, so MEAN works like mean. max is guarded because R's
    // max over no values gives -Inf, not a missing value. group() sets its groups from its own
    // variables, so the by(year) in that case does not appear in the R. if and in are refused
    // outright for egen.
    check({
        {"egen",
         "egen double statemean = mean(mpce), by(state)",
         {grouped + "statemean = mean(mpce, na.rm = TRUE)) %>% ungroup()"}},
        {"egen",
         "egen statemean = mean(mpce)",
         {"df <- df %>% mutate(statemean = mean(mpce, na.rm = TRUE))"}},
        {"egen",
         "egen statemean = MEAN(mpce)",
         {"df <- df %>% mutate(statemean = mean(mpce, na.rm = TRUE))"}},
        {"egen", "egen m = mean(ln(x))", {"df <- df %>% mutate(m = mean(log(x), na.rm = TRUE))"}},
        {"egen", "egen n = count(x)", {"df <- df %>% mutate(n = sum(!is.na(x)))"}},
        {"egen", "egen t = total(x)", {"df <- df %>% mutate(t = sum(x, na.rm = TRUE))"}},
        {"egen",
         "egen hi = max(x), by(state)",
         {grouped + "hi = if (all(is.na(x))) NA_real_ else max(x, na.rm = TRUE)) %>% ungroup()"}},
        {"egen",
         "egen g = group(state sector), by(year)",
         {"df <- df %>% group_by(state, sector) %>% mutate(g = cur_group_id()) %>% ungroup()"}},
        {"egen", "egen s = seq(), by(state)", {grouped + "s = row_number()) %>% ungroup()"}},
        {"egen",
         "egen first = tag(state)",
         {grouped + "first = as.integer(row_number() == 1)) %>% ungroup()"}},
        {"egen", "egen r = rowmean(a b)", {REFUSED + "egen rowmean() is not covered yet"}},
        {"egen", "egen y = x", {REFUSED + "egen needs a function"}},
        {"egen", "egen y", {REFUSED + "no = in the command"}},
        {"egen", "egen y = mean(x) if z > 1", {REFUSED + "egen under if or in has no R form here"}},
        {"egen", "egen y = mean(x) in 1/5", {REFUSED + "egen under if or in has no R form here"}},
    });
    Command open = *parse_command("egen y = mean(x)");
    // The body is overwritten after parsing, so the builder meets the unclosed parenthesis
    // whatever the parser would make of such a line. The result carries the FAILED prefix, as this
    // is a malformed command and not a form R lacks.
    open.body = "y = mean(x";
    EXPECT_EQ(body_of("egen", open), Lines{FAILED + "egen mean(x: a ( without a )"});
    Command nameless = *parse_command("generate y = 1");
    // The same device for an assignment with nothing in front of the equals sign.
    nameless.body = "= 1";
    EXPECT_EQ(body_of("generate", nameless),
              Lines{FAILED + "the left side of = names no variable"});
}

// Each (statistic) applies to the names after it until the next one, and each name becomes one
// argument of summarise. An if or in filter goes before the grouping, so that the groups are made
// from the chosen rows only.
TEST_F(RBuildersTest, CollapseAndContract) {
    // Shared by the grouped and the ungrouped case, which shows that by() changes only what stands
    // round the summarise.
    const std::string means =
        "summarise(mpce = mean(mpce, na.rm = TRUE), hhsize = sum(hhsize, na.rm = TRUE))";
    // In the weighted mean, rows with a missing weight are cut out by hand, because na.rm in
    // weighted.mean covers missing values of x but not of the weights. Values 10 and 20 with
    // weights 1 and 3 give 70 / 4 = 17.5. The weighted sum needs no such step: a missing weight
    // makes the product NA, which na.rm then drops. For contract, the percent is each count over
    // the sum of counts, so counts of 3 and 1 give 75 and 25.
    check({
        {"collapse",
         "collapse (mean) mpce (sum) hhsize [pw=multiplier], by(state)",
         {"df <- df %>% group_by(state) %>% summarise(mpce = "
          "weighted.mean(mpce[!is.na(multiplier)], multiplier[!is.na(multiplier)], na.rm = "
          "TRUE), hhsize = sum(hhsize * multiplier, na.rm = TRUE)) %>% ungroup()"}},
        {"collapse",
         "collapse (mean) mpce (sum) hhsize, by(state)",
         {"df <- df %>% group_by(state) %>% " + means + " %>% ungroup()"}},
        {"collapse", "collapse (mean) mpce (sum) hhsize", {"df <- df %>% " + means}},
        {"collapse",
         "collapse (median) x (count) y (sd) z [aw=w]",
         {"df <- df %>% summarise(x = median(x, na.rm = TRUE), y = sum(!is.na(y)), z = sd(z, "
          "na.rm = TRUE))"}},
        {"collapse",
         "collapse ( Mean ) a b (MEAN) c",
         {"df <- df %>% summarise(a = mean(a, na.rm = TRUE), b = mean(b, na.rm = TRUE), c = "
          "mean(c, na.rm = TRUE))"}},
        // Names before the first statistic get the mean, as collapse gives them.
        {"collapse",
         "collapse x (sum) y",
         {"df <- df %>% summarise(x = mean(x, na.rm = TRUE), y = sum(y, na.rm = TRUE))"}},
        {"collapse",
         "collapse (max) x",
         {"df <- df %>% summarise(x = if (all(is.na(x))) NA_real_ else max(x, na.rm = TRUE))"}},
        {"collapse",
         "collapse (mean) x if y > 1 in 1/50, by(g)",
         {"df <- df %>% filter((stata_missing(y) > 1) & row_number() >= 1 & row_number() <= 50) "
          "%>% group_by(g) %>% summarise(x = mean(x, na.rm = TRUE)) %>% ungroup()"}},
        {"collapse", "collapse x y, by(g)", {REFUSED + "no (statistic) varlist found"}},
        {"collapse", "collapse (first) x", {REFUSED + "collapse (first) is not covered yet"}},
        {"collapse", "collapse (mean) x (p50) y", {REFUSED + "collapse (p50) is not covered yet"}},
        {"contract",
         "contract state sector",
         {"df <- df %>% count(state, sector, name = \"_freq\")"}},
        {"contract",
         "contract a if b > 1, freq(n) percent(p)",
         {"df <- df %>% filter((stata_missing(b) > 1)) %>% count(a, name = \"n\") %>% mutate(p "
          "= 100 * n / sum(n))"}},
        {"contract",
         "contract a, percent(p)",
         {"df <- df %>% count(a, name = \"_freq\") %>% mutate(p = 100 * `_freq` / sum(`_freq`))"}},
    });
    Command open = *parse_command("collapse (mean) x");
    // Set by hand after parsing, for the same reason as in the egen test; the message quotes the
    // body as the builder saw it.
    open.body = "(mean x";
    EXPECT_EQ(body_of("collapse", open), Lines{FAILED + "a ( without a ) in (mean x"});
}

TEST_F(RBuildersTest, CollapseAndContractRefuseUnderMincell) {
    // With a smallest cell size set, Quobel's own result can leave out small groups, which the R
    // would show. Both commands are therefore refused, even for lines that have an R form without
    // the setting.
    session.min_cell = 5;
    for (const auto& [name, line] :
         {std::pair{"collapse", "collapse (mean) x, by(g)"}, std::pair{"contract", "contract g"}})
        EXPECT_EQ(body_of(name, *parse_command(line)),
                  Lines{REFUSED + "the R does not hide small groups"});
}

TEST(StatisticPairs, ReadTheGroupsBeforeTheFirstComma) {
    using Pairs = std::vector<StatisticPair>;
    // A pair holds the statistic and the names it covers, in the order written.
    EXPECT_EQ(statistic_pairs("(mean) mpce (sum) hhsize"),
              (Pairs{{"mean", {"mpce"}}, {"sum", {"hhsize"}}}));
    // Names in front of the first statistic are left out of the pairs. Giving them the mean is the
    // collapse builder's own work, as its test above shows for the same text.
    EXPECT_EQ(statistic_pairs("x (sum) y"), (Pairs{{"sum", {"y"}}}));
    // The statistic is trimmed and put in lower case. One named twice stays as two pairs, and one
    // with no names after it keeps an empty list.
    EXPECT_EQ(statistic_pairs("( Mean ) a b (mean)"), (Pairs{{"mean", {"a", "b"}}, {"mean", {}}}));
    // Reading stops at the comma, so the variable inside by() is not taken for one to summarise.
    EXPECT_EQ(statistic_pairs("(mean) a, by(g)"), (Pairs{{"mean", {"a"}}}));
    EXPECT_EQ(statistic_pairs("a b"), Pairs{});
    // The exception is not a NoRForm, so through the registry it ends in a line with the FAILED
    // prefix.
    EXPECT_THROW(statistic_pairs("(mean a"), std::invalid_argument);
}

// Options that would change which rows or columns survive, such as keep(), keepusing() and update,
// are refused, so no R is written that leaves them out silently. Append reads its files inside one
// bind_rows, in the order given, after the data in memory. Reshape takes one stub: for inc2001 the
// prefix inc is cut off and 2001 becomes the j value, made numeric unless string is given. With no
// stub or j() it uses the names value and variable.
TEST_F(RBuildersTest, CombiningCommands) {
    // Merge marks each side with a TRUE column before the join; a row without a partner gets NA in
    // the other side's marker, from which come 1 for master only, 2 for using only and 3 for both.
    // Columns on both sides arrive twice, the second with .using: the loop copies it in only where
    // the master had no row, so master values win on matched rows. It must run before the select
    // that drops those copies and the markers. The sort by key comes last, as full_join puts
    // unmatched using rows at the end.
    check({
        {"merge",
         "merge m:1 state using statenames.dta",
         {"using <- read_dta(\"statenames.dta\")",
          "df <- full_join(mutate(df, .in_master = TRUE), mutate(using, .in_using = TRUE), by = "
          "c(\"state\"), suffix = c(\"\", \".using\"))",
          "for (v in names(using)) if (paste0(v, \".using\") %in% names(df)) df[[v]] <- "
          "ifelse(is.na(df$.in_master), df[[paste0(v, \".using\")]], df[[v]])",
          "df <- df %>% mutate(`_merge` = ifelse(is.na(.in_using), 1, ifelse(is.na(.in_master), 2, "
          "3))) %>% select(-any_of(paste0(names(using), \".using\")), -c(.in_master, .in_using))",
          "df <- df[order(df$state, method = \"radix\"), ]"}},
        {"merge",
         "merge 1:1 id year using \"panel.dta\", nogenerate",
         {"using <- read_dta(\"panel.dta\")",
          "df <- full_join(mutate(df, .in_master = TRUE), mutate(using, .in_using = TRUE), by = "
          "c(\"id\", \"year\"), suffix = c(\"\", \".using\"))",
          "for (v in names(using)) if (paste0(v, \".using\") %in% names(df)) df[[v]] <- "
          "ifelse(is.na(df$.in_master), df[[paste0(v, \".using\")]], df[[v]])",
          "df <- df %>% select(-any_of(paste0(names(using), \".using\")), -c(.in_master, "
          ".in_using))",
          "df <- df[order(df$id, df$year, method = \"radix\"), ]"}},
        {"merge",
         "merge m:1 state using statenames, generate(how)",
         {"using <- read_dta(\"statenames.dta\")",
          "df <- full_join(mutate(df, .in_master = TRUE), mutate(using, .in_using = TRUE), by = "
          "c(\"state\"), suffix = c(\"\", \".using\"))",
          "for (v in names(using)) if (paste0(v, \".using\") %in% names(df)) df[[v]] <- "
          "ifelse(is.na(df$.in_master), df[[paste0(v, \".using\")]], df[[v]])",
          "df <- df %>% mutate(how = ifelse(is.na(.in_using), 1, ifelse(is.na(.in_master), 2, 3))) "
          "%>% select(-any_of(paste0(names(using), \".using\")), -c(.in_master, .in_using))",
          "df <- df[order(df$state, method = \"radix\"), ]"}},
        {"merge",
         "merge 1:1 using x.dta",
         {"using <- read_dta(\"x.dta\")",
          "df <- full_join(mutate(df, .in_master = TRUE), mutate(using, .in_using = TRUE), by = "
          "c(), suffix = c(\"\", \".using\"))",
          "for (v in names(using)) if (paste0(v, \".using\") %in% names(df)) df[[v]] <- "
          "ifelse(is.na(df$.in_master), df[[paste0(v, \".using\")]], df[[v]])",
          "df <- df %>% mutate(`_merge` = ifelse(is.na(.in_using), 1, ifelse(is.na(.in_master), 2, "
          "3))) %>% select(-any_of(paste0(names(using), \".using\")), -c(.in_master, .in_using))"}},
        {"merge", "merge using x.dta", {REFUSED + "merge needs a relationship and a key"}},
        {"merge",
         "merge m:1 state using s.csv",
         {REFUSED + "the R reads the other dataset with read_dta: use a .dta file"}},
        {"merge", "merge 1:1 _n using x.dta", {REFUSED + "merge on _n has no R form here"}},
        {"merge",
         "merge m:1 s using x.dta, keep(match)",
         {REFUSED + "merge with keep() has no R form here"}},
        {"merge",
         "merge m:1 s using x.dta, keepusing(a)",
         {REFUSED + "merge with keepusing() has no R form here"}},
        {"merge",
         "merge m:1 s using x.dta, update",
         {REFUSED + "merge with update() has no R form here"}},
        {"merge",
         "merge m:1 s using x.dta, update replace",
         {REFUSED + "merge with update() has no R form here"}},
        {"append",
         "append using \"a.dta\" \"b.dta\"",
         {"df <- bind_rows(df, read_dta(\"a.dta\"), read_dta(\"b.dta\"))"}},
        {"append",
         "append using \"round 2.dta\"",
         {"df <- bind_rows(df, read_dta(\"round 2.dta\"))"}},
        {"append", "append", {REFUSED + "append needs a file"}},
        {"append",
         "append using a.dta, generate(src)",
         {REFUSED + "append with generate() has no R form here"}},
        {"append",
         "append using a.dta, keep(x)",
         {REFUSED + "append with keep() has no R form here"}},
        {"reshape",
         "reshape long inc, i(id) j(year)",
         {"df <- df %>% pivot_longer(starts_with(\"inc\"), names_prefix = \"inc\", names_to = "
          "\"year\", values_to = \"inc\", names_transform = list(year = as.numeric))"}},
        {"reshape",
         "reshape long inc, i(id) j(kind) string",
         {"df <- df %>% pivot_longer(starts_with(\"inc\"), names_prefix = \"inc\", names_to = "
          "\"kind\", values_to = \"inc\")"}},
        {"reshape",
         "reshape wide inc, i(id) j(year)",
         {"df <- df %>% pivot_wider(names_from = year, values_from = inc, names_prefix = "
          "\"inc\", names_sort = TRUE)"}},
        {"reshape",
         "reshape LONG, i(id)",
         {"df <- df %>% pivot_longer(starts_with(\"value\"), names_prefix = \"value\", names_to = "
          "\"variable\", values_to = \"value\", names_transform = list(variable = as.numeric))"}},
        {"reshape",
         "reshape wide a b, j(t)",
         {REFUSED + "reshape of more than one stub has no R form here: name one at a time"}},
        {"reshape", "reshape", {REFUSED + "reshape needs long or wide"}},
        {"reshape", "reshape sideways x", {REFUSED + "reshape takes long or wide"}},
    });
}

}  // namespace
}  // namespace quobel::equivalents
