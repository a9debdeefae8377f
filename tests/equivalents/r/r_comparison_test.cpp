// Every builder's R run in a real R against Quobel's own result, and the list of names the
// R block calls compared kept in step with the cases that pass here.
#include <gtest/gtest.h>

#include "command_cases.h"
#include "estimate_cases.h"
#include "statistics_cases.h"

namespace quobel::rtest {
namespace {

// Long statements of the shapes the builders write, broken where wrapping breaks them.
const std::vector<std::string> WRAPPED_SHAPES = {
    "df %>% group_by(sector) %>% summarise(n = sum(!is.na(mpce)), mean = mean(mpce, na.rm = "
    "TRUE), sd = sd(mpce, na.rm = TRUE))",
    "df <- df %>% group_by(state) %>% summarise(mpce = weighted.mean(mpce, multiplier, na.rm = "
    "TRUE), hhsize = sum(hhsize * multiplier, na.rm = TRUE)) %>% ungroup()",
    "df <- df %>% mutate(label = ifelse(stata_missing(age) >= 60, paste(\"old, \\\"very\\\" old\", "
    "state, sep = \", \"), NA_character_))",
    "x <- df[df$a > 1, c(\"alpha\", \"beta\", \"gamma\", \"delta\", \"epsilon\", \"zeta\", "
    "\"eta\", \"theta\")]",
    "model <- lm(mpce ~ age + factor(sector) + factor(state):age + education + hhsize, data = "
    "df, weights = multiplier)",
};

// Each path is a constant because cases use it twice: in the opening load, and again by name in
// setups that save a cut-down file and then reload the full one. These constants are built at
// start-up in the order written, and are read only through functions called from the tests, so
// they are ready by then.
const std::string GROUPS = std::string(QUOBEL_TEST_DATA) + "/fixtures/r_groups.csv";

// Joins two command lists so that everything in `more` runs after `first`. For example,
// then(staff_data(), {"gsort -salary"}) gives the load followed by the sort. `first` is taken by
// value, so the list can grow in place without changing one the caller still holds, and an empty
// `more` gives `first` back as it was.
std::vector<std::string> then(std::vector<std::string> first,
                              const std::vector<std::string>& more) {
    // Appending at the end is what keeps a load ahead of the edits made to its data. The other way
    // round, the load would replace the edited data and the case would run on the plain fixture.
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// The small fixture: missing values, an all-missing group, ties and texts holding quotes.
std::vector<std::string> groups_data() {
    // The escaped quotes keep a path holding blanks as one file name in the command. `clear` lets
    // the load replace data already in memory.
    return {"use \"" + GROUPS + "\", clear"};
}
// Value labels, missing numbers, text with blanks and empty cells.
const std::string STAFF = std::string(QUOBEL_TEST_DATA) + "/equivalents/python/fixtures/staff.dta";
std::vector<std::string> staff_data() {
    // Setups that save a helper file repeat this same load afterwards, with `clear` because the
    // data in memory has been changed by then. For few.dta the order is: load, keep three rows and
    // one column, save, load again, cut to four rows. The command then works on the second load
    // and only reads the first from disk.
    return {"use \"" + STAFF + "\", clear"};
}
// A week of daily readings: a %td date with a week-end left out, a %tc time of reading.
const std::string DAILY = std::string(QUOBEL_TEST_DATA) + "/fixtures/daily.dta";
// Gives the load followed by `more`, so a call without arguments gives the load alone.
// daily_data({"gsort -ozone"}) gives two commands, which lets the `tsset date` case start from
// rows that are out of date order.
std::vector<std::string> daily_data(std::vector<std::string> more = {}) {
    // The load goes in at the front and moves the caller's commands back by one. They edit or sort
    // the loaded data, so they mean nothing before it.
    more.insert(more.begin(), "use \"" + DAILY + "\", clear");
    return more;
}
// Names in mixed case, with blanks, punctuation and an empty one, which a collating sort
// would put in another order than character codes.
std::vector<std::string> mixed_names() {
    // Rows 1 to 9 are lowered and rows 10 to 15 get fixed names; later rows stay as loaded. By
    // character code the fixed names sort as "Ann Marie", "Zed", "_Zoe", "ann-marie", "Ève",
    // "éva", since capitals come before the underscore, the underscore before small letters, and
    // accented letters last. A collating sort would bring "Ann Marie" and "ann-marie" together and
    // put the accented names near e, so a change of any of these names can weaken the sort cases.
    return then(staff_data(),
                {"replace first = lower(first) in 1/9", "replace first = \"_Zoe\" in 10",
                 "replace first = \"Zed\" in 11", "replace first = \"ann-marie\" in 12",
                 "replace first = \"Ann Marie\" in 13", "replace first = \"éva\" in 14",
                 "replace first = \"Ève\" in 15"});
}
// Loads a built-in dataset and cuts it to its first `rows` rows, which bounds the work of a case.
// The time-series cases ask for 96 rows and then drop some from the middle, so that the row before
// and the period before are no longer the same thing.
std::vector<std::string> sample(const std::string& name, int rows = 1500) {
    // The cut has to follow the load, as it works on the data in memory. sample("quob.sample04",
    // 96) gives "sysuse quob.sample04, clear" and then "keep in 1/96".
    return {"sysuse " + name + ", clear", "keep in 1/" + std::to_string(rows)};
}

// The comparison cases, by family of commands: every example line of these families, and
// the if, in, weight and option variants their R renders.
const std::vector<CommandCase>& cases() {
    // Built once, on the first call, so the path constants above already exist. An entry holds the
    // setup commands, the command to compare and, where the default does not fit, a Compare value:
    // Count for the `count` commands and Rows for the merges. Each case here saves every "{dir}"
    // file it reads, with `replace`, even where another case uses the same name (first.dta), so no
    // case depends on one that ran earlier. Keep to that when adding cases.
    static const std::vector<CommandCase> all = {
        // count
        {sample("quob.sample01"), "count if age >= 60", Compare::Count},
        {sample("quob.sample01"), "count", Compare::Count},
        {sample("quob.sample01"), "count if age >= 40 in 5/200", Compare::Count},
        {groups_data(), "count in -5/l", Compare::Count},
        {groups_data(), "count if income > 1000", Compare::Count},
        {groups_data(), "count if label == \"it's\" | label == \"\"", Compare::Count},
        // generate and replace
        {sample("quob.sample01"), "generate double lnmpce = ln(mpce)"},
        {sample("quob.sample01"), "generate old = age >= 60 if sector == \"Urban\""},
        {groups_data(), "generate y = income * 2 in 2/5"},
        {groups_data(), "generate big = income > 1000"},
        {groups_data(), "generate tail = id if age < 40 in -4/l"},
        {sample("quob.sample01"), "replace hhsize = 10 if hhsize > 10"},
        {groups_data(), "replace age = age + 1 in -3/l"},
        {groups_data(), "replace income = 0 if income >= ."},
        {groups_data(), "generate z = cond(age > 30, 1, 0)"},
        {groups_data(), "generate r = round(income, 0.1)"},
        {groups_data(), "generate n = _n"},
        {groups_data(), "generate total = _N"},
        {groups_data(), "generate u = upper(label) if id > 5"},
        {groups_data(), "generate miss = missing(income)"},
        {groups_data(), "generate a2 = abs(age - 40) + sqrt(weight)"},
        {groups_data(), "generate ratio = income / age"},
        {groups_data(), "generate flag = age if income"},
        {groups_data(), "replace label = \"none\" if label == \"\""},
        // every function and operator the expressions' R is written with
        {staff_data(), "generate full = first + \" \" + gender"},
        {staff_data(), "generate tag = string(first) + \"-\" + upper(first) + lower(gender)"},
        {staff_data(), "replace first = first + \"!\" if salary > 40000"},
        {staff_data(), "generate hi = max(salary, tenure * 500)"},
        {staff_data(), "generate lo = min(salary, 30000, .)"},
        {staff_data(), "generate none = !salary"},
        {staff_data(), "generate both = salary & tenure"},
        {staff_data(), "generate either = salary | 0"},
        {staff_data(), "generate c = cond(salary, 1, 2)"},
        {staff_data(), "generate c2 = cond(salary > 40000, first, gender)"},
        {staff_data(), "generate mid = inrange(salary, 30000, 45000)"},
        {staff_data(), "generate up = inrange(tenure, 30, .)"},
        {staff_data(), "generate in2 = inlist(level, 2, 4)"},
        {staff_data(), "generate tail = substr(first, -2, 2)"},
        {staff_data(), "generate head = substr(first, 2, 2)"},
        {staff_data(), "generate lead = substr(first, 0, 3) + substr(first, -5, 3)"},
        {staff_data(), "generate none2 = substr(first, 1, -1)"},
        {staff_data(), "generate n = strlen(first) + real(\"2.5\") - mod(age, 7)"},
        {staff_data(), "generate f = log(age) + log10(age) + exp(level) - int(-tenure / 7)"},
        {staff_data(), "generate g = floor(tenure / 3) * ceil(tenure / 4) + round(tenure) ^ 2"},
        {staff_data(), "generate h = -age / 2 + (age != 30) - (age <= 40) * (age < 50)"},
        {staff_data(), "generate before = salary[_n-1] + salary[_n+1]"},
        {staff_data(), "generate picks = age[1] + age[_N] + age[level]"},
        {staff_data(), "replace salary = salary[_n-1] if missing(salary)"},
        {staff_data(), "keep if !missing(salary) & (level >= 3 | dept == 1)"},
        {then(staff_data(), {"generate _old = age > 50"}), "generate twice = _old * 2 + _n"},
        {then(staff_data(), {"generate _old = age > 50"}), "keep if _old"},
        // time-series operators find the other period by its time
        {then(sample("quob.sample04", 96), {"drop in 30", "tsset month"}),
         "generate change = D.visitors + D2.visitors - L2.visitors + F.visitors - S12.visitors"},
        {then(sample("quob.sample04", 96), {"drop in 50/52", "tsset month, delta(1)"}),
         "tssmooth ma smooth = visitors, window(2 1 2)"},
        // the commands that change how values are stored or arranged
        {staff_data(), "encode first, generate(name_code)"},
        {then(staff_data(),
              {"label define deptname 1 \"Sales\" 2 \"Legal\"", "label values dept deptname"}),
         "decode dept, generate(dept_name)"},
        {then(staff_data(), {"tostring age salary, generate(age_t salary_t)"}),
         "destring age_t salary_t, generate(age_n salary_n)"},
        {then(staff_data(), {"generate share = string(age) + \"%\""}),
         "destring share, replace percent"},
        {staff_data(), "tostring age salary w, replace"},
        {staff_data(), "recode level (1 2 = 1) (3/max = 2) (missing = 9), generate(band)"},
        {staff_data(), "recode tenure (min/12 = 0) (else = 1) if dept != 2"},
        {staff_data(), "order salary level"},
        {staff_data(), "order id, last"},
        {staff_data(), "order w, before(age)"},
        {staff_data(), "collapse (mean) pay=salary (count) n=id, by(dept)"},
        {then(staff_data(),
              {"keep in 1/3", "keep dept", "rename dept d2", "save \"{dir}/few.dta\", replace",
               "use \"" + STAFF + "\", clear", "keep in 1/4", "keep id first"}),
         "cross using \"{dir}/few.dta\""},
        {then(staff_data(),
              {"collapse (mean) pay=salary, by(dept)", "drop in 2",
               "save \"{dir}/deptpay.dta\", replace", "use \"" + STAFF + "\", clear"}),
         "joinby dept using \"{dir}/deptpay.dta\""},
        {then(staff_data(),
              {"collapse (mean) pay=salary, by(dept)", "drop in 2",
               "save \"{dir}/deptpay2.dta\", replace", "use \"" + STAFF + "\", clear"}),
         "joinby dept using \"{dir}/deptpay2.dta\", unmatched(both)"},
        // rename, drop, keep
        {sample("quob.sample01"), "rename mpce consumption"},
        {sample("quob.sample01"), "drop if age < 18"},
        {sample("quob.sample01"), "drop in 1/10"},
        {sample("quob.sample01"), "drop sector sex"},
        {groups_data(), "drop if age > 40 in 3/l"},
        {sample("quob.sample01"), "keep state sector mpce weight"},
        {sample("quob.sample01"), "keep if sector == \"Urban\""},
        {sample("quob.sample01"), "keep in 5/20"},
        {groups_data(), "keep if age >= 30 in 2/7"},
        {groups_data(), "keep label id"},
        {groups_data(), "keep if !missing(income)"},
        {groups_data(), "drop if missing(age) | age > 50"},
        {groups_data(), "keep if income"},
        // sort and gsort
        {sample("quob.sample01"), "sort state sector"},
        {groups_data(), "sort age"},
        {groups_data(), "sort label"},
        {sample("quob.sample01"), "gsort -mpce"},
        {groups_data(), "gsort -age +id"},
        {groups_data(), "gsort state -income"},
        {mixed_names(), "sort first"},
        {mixed_names(), "gsort -first"},
        {mixed_names(), "gsort gender -first id"},
        {groups_data(), "gsort -income"},
        // dates and date-times are the command language's numbers of days and milliseconds
        {daily_data(), "count if date >= 20396 & read_at < 1762500000000", Compare::Count},
        {daily_data(), "generate d2 = date + 1"},
        {daily_data(), "generate hours = (read_at - date * 86400000) / 3600000"},
        {daily_data(), "drop if date < 20396"},
        {daily_data({"replace date = . in 2"}), "keep if date > 20395 | missing(date)"},
        {daily_data(), "replace date = date + 1 if ozone > 20"},
        {daily_data(), "replace read_at = read_at + 60000 in 2/3"},
        {daily_data({"replace date = . in 3"}), "generate text = string(date)"},
        {daily_data(), "generate since = read_at - read_at[_n-1]"},
        {daily_data(), "egen centre = mean(date)"},
        {daily_data(), "gsort -date"},
        {daily_data({"gsort -ozone"}), "tsset date"},
        {then(staff_data(), {"gsort -salary"}), "tsset dept id"},
        {daily_data({"tsset date"}), "generate change = L.ozone + D.temp - F2.ozone"},
        {daily_data({"tsset date"}), "tssmooth ma smooth = ozone, window(1 1 1)"},
        {daily_data({"generate n = _n", "tsset n"}), "generate before = L.date"},
        // egen
        {sample("quob.sample01"), "egen double statemean = mean(mpce), by(state)"},
        {groups_data(), "egen m = max(income), by(state)"},
        {groups_data(), "egen lo = min(income)"},
        {groups_data(), "egen n = count(income), by(state)"},
        {groups_data(), "egen t = total(income), by(state)"},
        {groups_data(), "egen s = sd(income)"},
        {groups_data(), "egen md = median(age), by(sector)"},
        {groups_data(), "egen avg = mean(ln(income)), by(state)"},
        {groups_data(), "egen g = group(state sector)"},
        {groups_data(), "egen tg = tag(state)"},
        {groups_data(), "egen q = seq(), by(state)"},
        {groups_data(), "egen byage = mean(income), by(age)"},
        {groups_data(), "egen ga = group(age)"},
        // collapse and contract
        {sample("quob.sample02"), "collapse (mean) mpce (sum) hhsize [pw=multiplier], by(state)"},
        {sample("quob.sample02"), "collapse (mean) mpce (sum) hhsize, by(state)"},
        {sample("quob.sample02"), "collapse (mean) mpce (sum) hhsize"},
        {groups_data(), "collapse (max) income (min) age (sd) weight (median) id, by(state)"},
        {groups_data(), "collapse (mean) income if sector == \"Rural\", by(state)"},
        {groups_data(), "collapse (count) income (median) age [aw=weight], by(sector)"},
        {groups_data(), "collapse (mean) income (sum) age [aw=weight] in 2/8, by(sector)"},
        {groups_data(), "collapse age (sum) income, by(state)"},
        {then(groups_data(), {"replace weight = . in 2"}),
         "collapse (mean) income (sum) age [aw=weight], by(sector)"},
        {groups_data(), "collapse (mean) income, by(age)"},
        {groups_data(), "collapse (sd) income (max) age (min) id [pw=weight], by(state)"},
        // a result named as a source read later, and a weight read after it is replaced
        {staff_data(), "collapse (mean) salary (sd) sdsal=salary (count) n=salary, by(dept)"},
        {staff_data(), "collapse (sum) w (mean) salary [aw=w], by(level)"},
        {staff_data(), "collapse (max) age (min) youngest=age (median) mid=age"},
        {then(staff_data(), {"replace dept = . in 1/3"}),
         "collapse (mean) salary (count) n=salary, by(dept)"},
        {sample("quob.sample01"), "contract state sector"},
        {groups_data(), "contract state age, freq(n) percent(pct)"},
        {groups_data(), "contract sector if age > 20"},
        // reshape wide keeps the variables constant within i (ChickWeight's diet)
        {{"use \"" + std::string(QUOBEL_TEST_DATA) + "/fixtures/chickweight.dta\", clear"},
         "reshape wide weight, i(chick) j(time)"},
        {then(staff_data(), {"keep id dept level salary", "generate year = 1",
                             "save \"{dir}/y1.dta\", replace", "replace year = 2",
                             "replace salary = salary * 1.1", "append using \"{dir}/y1.dta\""}),
         "reshape wide salary, i(id) j(year)"},
        // merge and append
        {then(groups_data(),
              {"contract state", "rename _freq members", "save \"{dir}/states.dta\", replace",
               "use \"" + GROUPS + "\", clear", "drop if state == \"West\""}),
         "merge m:1 state using \"{dir}/states.dta\"", Compare::Rows},
        {then(groups_data(),
              {"keep id income", "rename income earned", "keep in 3/12",
               "save \"{dir}/earned.dta\", replace", "use \"" + GROUPS + "\", clear"}),
         "merge 1:1 id using \"{dir}/earned.dta\", nogenerate", Compare::Rows},
        {then(staff_data(), {"keep if id > 30 | id < 5", "keep id salary level",
                             "replace id = id + 100 in 1/2", "replace salary = 0",
                             "save \"{dir}/pay.dta\", replace", "use \"" + STAFF + "\", clear"}),
         "merge 1:1 id using \"{dir}/pay.dta\"", Compare::Rows},
        {then(staff_data(), {"collapse (mean) pay=salary, by(dept)", "replace dept = 9 in 1",
                             "save \"{dir}/depts.dta\", replace", "use \"" + STAFF + "\", clear"}),
         "merge m:1 dept using \"{dir}/depts.dta\", generate(how)", Compare::Rows},
        {then(groups_data(), {"keep in 1/3", "save \"{dir}/first.dta\", replace",
                              "use \"" + GROUPS + "\", clear"}),
         "append using \"{dir}/first.dta\""},
        {then(groups_data(), {"keep in 1/3", "save \"{dir}/first.dta\", replace", "keep id label",
                              "generate extra = 1", "save \"{dir}/second.dta\", replace",
                              "use \"" + GROUPS + "\", clear"}),
         "append using \"{dir}/first.dta\" \"{dir}/second.dta\""},
    };
    // The list lives until the program ends, so the reference stays valid. A case added above may
    // run an R name, form or line shape that no other case ran; the last test then fails until the
    // noted lists include it. Removing the only case for a name fails in the same way.
    return all;
}

// Checks the line breaks alone, on statements longer than one line. R parses the whole and the
// wrapped text and compares the two results without evaluating either, so `df` and its columns
// need not exist. A break placed before `%>%`, for example, would end the statement early and
// leave R with a line it cannot read.
TEST(RComparison, WrappedStatementsReadAsTheWholeOnes) {
    std::vector<RCase> statements;
    for (const std::string& statement : WRAPPED_SHAPES) {
        // A shape that fits on one line would be compared with itself and prove nothing. ASSERT
        // ends the test at once, before R is started.
        ASSERT_GT(equivalents::wrap(statement).size(), 1u) << statement;
        // The fixture and preamble may be empty because the parse branch of the R script returns
        // before it reads a data file or runs a preamble.
        statements.push_back({"", {}, {statement}, Want::Parse});
    }
    // All shapes share one R process. The batch holds one outcome per statement, in the same
    // order, and a statement R did not answer carries an error, so indexing by `i` below stays in
    // range and silence cannot pass. A missing Rscript or a non-zero exit throws and fails the
    // test.
    const RBatch batch = run_in_r(statements);
    // EXPECT lets the loop go on and report every shape that fails. The shape is printed too
    // because R numbers statements within a case, and each case here has one, so its own message
    // would say "statement 1" every time.
    for (size_t i = 0; i < statements.size(); ++i)
        EXPECT_FALSE(batch.outcomes[i].error)
            << WRAPPED_SHAPES[i] << ": " << batch.outcomes[i].error.value_or("");
}

// Runs all the cases once, then holds what that run reports against the constants the notes are
// written from. The checks go both ways: something run but not noted fails, and so does something
// noted but not run. Changing a builder's R can therefore call for a change to these lists even
// when its results still agree.
TEST(RComparison, BuildersGiveQuobelsResultsAndTheNoteSaysExactlyWhich) {
    std::string version;
    // A copy, because cases() hands out a shared constant list and more cases are added here.
    std::vector<CommandCase> all = cases();
    // Moves the cases instead of copying them; nothing in this test reads the source list
    // afterwards.
    for (CommandCase& numbers : statistics_cases()) all.push_back(std::move(numbers));
    // Sets, so a piece of R used by many cases counts once and the order of the cases has no
    // effect.
    std::set<std::string> forms, shapes;
    // This call fills `version`, `forms` and `shapes` as well as returning the names, so every
    // check below has to come after it.
    const std::set<std::string> passing = run_cases(all, version, &forms, &shapes);
    // Agreement is claimed for one R version only. R reports its major and minor parts separately,
    // and "4" and "2.2" are joined to "4.2.2", so the constant needs all three numbers. Installing
    // another R fails here even if every result still matches.
    EXPECT_EQ(version, equivalents::R_CHECKED_VERSION);
    // The pieces of R these cases ran, and the shapes of their lines, are exactly those the
    // notes count as run.
    EXPECT_EQ(forms_difference(forms, equivalents::COMMAND_CASE_R_FORMS), "");
    // Comparing with the empty text makes a failure print the difference itself rather than two
    // long lists.
    EXPECT_EQ(forms_difference(shapes, equivalents::COMMAND_CASE_R_SHAPES), "");
    std::set<std::string> noted;
    for (const auto& [name, checked_version] : equivalents::checked_against_r()) {
        // The names in SURVEY_SURVIVAL_NAMES are left out because the cases gathered here are not
        // the ones to account for them; keeping them would make `noted` larger than `passing`. The
        // condition covers only the insert, so their version is still checked on the next line.
        if (!SURVEY_SURVIVAL_NAMES.count(name)) noted.insert(name);
        EXPECT_EQ(checked_version, version) << name;
    }
    // With `noted` {a, b} and `passing` {a}, this fails because b is claimed without a passing
    // case; with the two swapped, it fails because b passed without being noted. A case here must
    // not pass under a name skipped above, as that name would be in `passing` alone.
    EXPECT_EQ(noted, passing);
}

}  // namespace
}  // namespace quobel::rtest
