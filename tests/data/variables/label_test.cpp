// label: the pair grammar, define with add/modify/replace and the refresh of attached
// variables, values, list and dir layouts, drop, and the refusals.
#include <gtest/gtest.h>

#include "../data_session.h"
#include "data/variables/labels.h"
#include "output/number_format.h"

namespace quobel::testing {
namespace {

// Column order matters: the range gender-region in a later test reaches age because age is set
// between the two.
Frame survey() {
    Frame df;
    df.set("gender", doubles({1, 2, 1}));
    df.set("age", doubles({30, 40, 50}));
    df.set("region", doubles({1, 1, 2}));
    return df;
}

// Runs each line, which must succeed, and returns the last one's text.
std::string run_all(Session& session, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // The checks are EXPECT, not ASSERT, because gtest's ASSERT macros return without a value
        // and so cannot be used in a function that returns text. After a failure the remaining
        // lines still run.
        const Outcome outcome = run_line(session, line);
        EXPECT_EQ(outcome.error, "") << line;
        // Label commands are expected to note no pandas lines, so this holds for each line passed
        // through here.
        EXPECT_TRUE(outcome.notes.empty()) << line;
        text = outcome.text;
    }
    return text;
}

// Pairs appear in the map's own order, by code, not in the order they were typed. A code that is
// not held as a double makes std::get throw, and an empty label shows as "1=".
std::string pairs_of(const ValueLabels& labels) {
    std::string out;
    for (const auto& [code, label] : labels)
        out += (out.empty() ? "" : " ") + output::general(std::get<double>(code)) + "=" + label;
    return out;
}

TEST(LabelPairs, Grammar) {
    struct PairCase {
        const char* text;
        const char* pairs;  // code=label ..., or the error message
        bool fails;
    };
    // A blank is needed between the code and its opening quote but not after the closing one: 1
    // "a"2 "b" is read, while 1"x" is taken as a single word with no label behind it. The unclosed
    // quote is reported before the bad number, as one "x shows. A repeated code keeps its last
    // label, and inf is refused although number parsers commonly accept it.
    const PairCase cases[] = {
        {"1 \"Male\" 2 \"Female\"", "1=Male 2=Female", false},
        {"1 \"a\"2 \"b\"", "1=a 2=b", false},
        {"-9 \"refused\" 1.5 \"half\"", "-9=refused 1.5=half", false},
        {"1\t\"tab\"   2 \"two  blanks\"", "1=tab 2=two  blanks", false},
        {"1 \"\" 1e1 \"ten\"", "1= 10=ten", false},
        {"1 \"first\" 1 \"again\"", "1=again", false},
        {"3 \"x, y\"", "3=x, y", false},
        {"1 Male", "expected a quoted label after 1", true},
        {"1", "expected a quoted label after 1", true},
        {"1\"x\"", "expected a quoted label after 1\"x\"", true},
        {"1 \"open", "unclosed label text", true},
        {"one \"x\"", "one is not a number", true},
        {"inf \"x\"", "inf is not a number", true},
        {"one \"x", "unclosed label text", true},
        {"1 \"a\" two", "expected a quoted label after two", true},
    };
    for (const PairCase& c : cases) {
        if (c.fails) {
            // Caught by hand because the message is compared as well, which EXPECT_THROW alone
            // cannot do. ADD_FAILURE reports a text that was read when it should have been
            // refused.
            try {
                data::parse_label_pairs(c.text);
                ADD_FAILURE() << c.text << " was read";
            } catch (const StataError& failure) {
                EXPECT_EQ(std::string(failure.what()), c.pairs) << c.text;
            }
            continue;
        }
        EXPECT_EQ(pairs_of(data::parse_label_pairs(c.text)), c.pairs) << c.text;
    }
}

TEST(Label, DefineAddModifyReplace) {
    Session session;
    EXPECT_EQ(run_all(session, {"label define yesno 1 \"Yes\" 0 \"No\""}), "");
    // Defined as 1 then 0, listed as 0 then 1: the set is ordered by code.
    EXPECT_EQ(pairs_of(session.label_sets.at("yesno")), "0=No 1=Yes");
    EXPECT_EQ(run_line(session, "label define yesno 2 \"Maybe\"").error,
              "label set yesno already defined (add , replace or , add)");
    // add merges and also overwrites: 2 is new, while the existing 1 goes from Yes to Yep. Modify
    // below merges in the same way, whereas replace throws the old pairs away and leaves just the
    // 7.
    run_all(session, {"label define yesno 2 \"Maybe\" 1 \"Yep\", add"});
    EXPECT_EQ(pairs_of(session.label_sets.at("yesno")), "0=No 1=Yep 2=Maybe");
    run_all(session, {"label define yesno 3 \"Three\", modify"});
    EXPECT_EQ(pairs_of(session.label_sets.at("yesno")), "0=No 1=Yep 2=Maybe 3=Three");
    run_all(session, {"label define yesno 7 \"Seven\", replace"});
    EXPECT_EQ(pairs_of(session.label_sets.at("yesno")), "7=Seven");
    // add on a set that does not exist yet makes it.
    run_all(session, {"label define fresh 1 \"one\", add"});
    EXPECT_EQ(pairs_of(session.label_sets.at("fresh")), "1=one");
}

TEST(Label, AttachedVariablesFollowTheirSet) {
    Session session;
    session.df = survey();
    // Put straight into value_labels with no named set behind it, so later changes to the set sex
    // must pass region by.
    session.value_labels["region"] = {{1.0, "North"}, {2.0, "South"}};
    run_all(session, {"label define sex 1 \"Male\" 2 \"Female\"", "label values gender sex",
                      "label define sex 3 \"Other\", add"});
    // The third label was added after the set was attached, so define has to refresh the copy held
    // by each variable that uses the set.
    EXPECT_EQ(pairs_of(session.value_labels.at("gender")), "1=Male 2=Female 3=Other");
    EXPECT_EQ(pairs_of(session.value_labels.at("region")), "1=North 2=South");
    EXPECT_EQ(std::get<std::string>(session.labelled("gender", 2.0)), "Female");
    // A variable's own copy changes nothing in the set.
    session.value_labels["gender"][1.0] = "changed";
    // value_labels holds a copy per variable, so editing gender's labels must not reach back into
    // label_sets.
    EXPECT_EQ(session.label_sets.at("sex").at(1.0), "Male");

    for (const char* detach : {"label values gender", "label values gender ."}) {
        // Attaches again on each pass so that the second form of detaching has something to
        // remove. Both records have to go: value_labels holds the labels, and label_uses holds the
        // name of the set they came from.
        run_all(session, {"label values gender sex", detach});
        EXPECT_EQ(session.value_labels.count("gender"), 0u) << detach;
        EXPECT_EQ(session.label_uses.count("gender"), 0u) << detach;
    }
    // The last word is the set even when it names a variable.
    EXPECT_EQ(run_line(session, "label values gender age").error, "label set age not found");
    // The range follows the column order, so it takes in age. Region's own North and South are
    // replaced by the labels of the set.
    run_all(session, {"label values gender-region sex"});
    EXPECT_EQ(session.label_uses.at("age"), "sex");
    EXPECT_EQ(pairs_of(session.value_labels.at("region")), "1=Male 2=Female 3=Other");
}

TEST(Label, VariableLabels) {
    Session session;
    session.df = survey();
    // Inside quotes the comma belongs to the label instead of starting options. Without quotes, as
    // in the next command, the remaining words form the label.
    run_all(session, {"label variable age \"Age, in years\""});
    EXPECT_EQ(session.label_of("age"), "Age, in years");
    run_all(session, {"label var age Age of person"});
    EXPECT_EQ(session.label_of("age"), "Age of person");
    run_all(session, {"label var age \"\""});
    EXPECT_EQ(session.label_of("age"), "");
    // An empty label is stored as an entry, not erased, so label_of returning "" does not by
    // itself mean that the variable has no entry.
    EXPECT_EQ(session.variable_labels.count("age"), 1u);
    run_all(session, {"label variable age \"  Age   years \""});
    EXPECT_EQ(session.label_of("age"), "  Age   years ");
}

TEST(Label, ListAndDirLayouts) {
    Session session;
    EXPECT_EQ(run_all(session, {"label list"}), "(no value labels)");
    EXPECT_EQ(run_all(session, {"label dir"}), "(no label sets)");
    session.df = survey();
    session.value_labels["region"] = {{1.0, "North"}, {2.0, "South"}};
    // With no named set, the value labels of the variables are listed under their names.
    EXPECT_EQ(run_all(session, {"label list"}),
              "region:\n"
              "           1 North\n"
              "           2 South");
    // Sets are listed by name with capitals first, so Big precedes sex, and codes by value, so 1
    // precedes 2 although it was typed second. Codes are right-aligned to 12 characters, then a
    // blank and the label: 123456789 gets 3 blanks in front. As soon as a named set exists, the
    // plain list leaves out region's own labels.
    EXPECT_EQ(run_all(session, {"label define sex 2 \"Female\" 1 \"Male\"",
                                "label define Big -9 \"refused\" 1.5 \"half\" 123456789 \"many\"",
                                "label define yesno 1 \"Yes\" 0 \"No\"", "label list"}),
              "Big:\n"
              "          -9 refused\n"
              "         1.5 half\n"
              "   123456789 many\n"
              "sex:\n"
              "           1 Male\n"
              "           2 Female\n"
              "yesno:\n"
              "           0 No\n"
              "           1 Yes");
    EXPECT_EQ(run_all(session, {"label list yesno"}), "yesno:\n           0 No\n           1 Yes");
    // Asking for sex before Big does not change the order of the output.
    EXPECT_EQ(run_all(session, {"label list sex Big"}),
              "Big:\n          -9 refused\n         1.5 half\n   123456789 many\n"
              "sex:\n           1 Male\n           2 Female");
    // A wanted name that is neither a set nor a labelled variable is refused, not skipped.
    EXPECT_EQ(run_line(session, "label list sex nosuch Big").error, "label set nosuch not found");
    // None of the wanted names is a set: the variables' labels instead.
    EXPECT_EQ(run_all(session, {"label LIST region"}),
              "region:\n           1 North\n           2 South");
    EXPECT_EQ(run_all(session, {"label dir"}), "Big\nsex\nyesno");
    EXPECT_EQ(run_all(session, {"label dir ignored words"}), "Big\nsex\nyesno");
    // Stored directly to check a code too long for plain digits: 1e+20 takes 5 characters and gets
    // 7 blanks in front.
    session.label_sets["wide"] = {{1e20, "huge"}};
    EXPECT_EQ(run_all(session, {"label list wide"}), "wide:\n       1e+20 huge");
}

TEST(Label, Drop) {
    Session session;
    session.df = survey();
    session.value_labels["region"] = {{1.0, "North"}};
    // run_all demands success, so the unknown name in the drop is passed over silently, unlike in
    // label list, where it is refused.
    run_all(session, {"label define a 1 \"x\"", "label define b 1 \"y\"", "label define c 1 \"z\"",
                      "label values gender a", "label values age b", "label drop a b nosuch"});
    EXPECT_EQ(run_all(session, {"label dir"}), "c");
    // Dropping a set also detaches the variables that used it. Region keeps its labels because
    // they belong to no set.
    EXPECT_EQ(session.value_labels.count("gender"), 0u);
    EXPECT_EQ(session.label_uses.count("age"), 0u);
    EXPECT_EQ(session.value_labels.count("region"), 1u);

    // _all goes further than naming each set: it also clears region's labels, which came from no
    // set. Variable labels are a separate store and survive.
    run_all(session, {"label variable age \"Age\"", "label values gender c", "label drop _all"});
    EXPECT_TRUE(session.label_sets.empty());
    EXPECT_TRUE(session.value_labels.empty());
    EXPECT_TRUE(session.label_uses.empty());
    EXPECT_EQ(session.label_of("age"), "Age");
}

TEST(Label, SubcommandWords) {
    Session session;
    session.df = survey();
    // The order matters, as one session runs the whole list: s must be defined before age can take
    // it, and t before it can be dropped. Capitals in the subcommand make no difference.
    for (const char* line :
         {"label Define s 1 \"a\"", "label de t 1 \"a\"", "label val age s",
          "label variable age \"x\"", "label var age y", "label dr t", "label DIR", "label LIST"})
        EXPECT_EQ(run_line(session, line).error, "") << line;
    // "delete" starts with "de": it defines.
    EXPECT_EQ(run_line(session, "label delete u 1 \"a\"").error, "");
    EXPECT_EQ(session.label_sets.count("u"), 1u);
}

TEST(Label, Refusals) {
    // Some subcommands can be shortened, but list cannot, so lis is refused, and variable names
    // must be given in full: ag does not find age. With s already defined, the broken pair 1 Male
    // is still what gets reported, so the pairs are read before the existing set is looked at. An
    // unquoted label containing the word in is taken as a row range.
    const std::pair<const char*, const char*> refusals[] = {
        {"label", "label variable, define, values, list, drop or dir"},
        {"label lis", "label lis is not supported"},
        {"label Copy a b", "label copy is not supported"},
        {"label variable age", "label variable name \"text\""},
        {"label variable nosuch \"x\"", "variable nosuch not found"},
        {"label variable ag \"x\"", "variable ag not found"},
        {"label define s", "label define setname 1 \"Male\" 2 \"Female\""},
        {"label define s 1 Male", "expected a quoted label after 1"},
        {"label define s 1 \"a\", add replace",
         "label define takes either replace or add and modify, not both"},
        {"label define s 1 \"a\", force",
         "option force not allowed; label takes add, modify, replace"},
        {"label define s 1 \"a\" , other",
         "option other not allowed; label takes add, modify, replace"},
        {"label values", "label values varlist setname"},
        {"label values age nosuch", "label set nosuch not found"},
        {"label values nosuch s", "variable nosuch not found"},
        {"label values age s, add", "label values takes no options"},
        {"label drop", "label drop which set?"},
        {"label variable age born in 1990", "label does not take if or in"},
    };
    for (const auto& [line, message] : refusals) {
        Session session;
        session.df = survey();
        // The set exists beforehand so that a define that fails halfway would show, by a changed
        // label or a second set.
        session.label_sets["s"] = {{1.0, "one"}};
        EXPECT_EQ(run_line(session, line).error, message) << line;
        EXPECT_EQ(pairs_of(session.label_sets.at("s")), "1=one") << line;
        EXPECT_EQ(session.label_sets.size(), 1u) << line;
        EXPECT_TRUE(session.variable_labels.empty()) << line;
        EXPECT_TRUE(session.value_labels.empty()) << line;
    }
}

TEST(Label, SetsNeedNoData) {
    // Sets live in the session, not in the data, so define and list work without a frame.
    // Attaching needs one, and the two attaching commands word their refusal differently.
    Session session;
    EXPECT_EQ(run_line(session, "label define sex 1 \"Male\"").error, "");
    EXPECT_EQ(run_line(session, "label values gender sex").error, "no variables defined");
    EXPECT_EQ(run_line(session, "label variable gender \"x\"").error, "variable gender not found");
    EXPECT_EQ(run_line(session, "label list").text, "sex:\n           1 Male");
}

}  // namespace
}  // namespace quobel::testing
