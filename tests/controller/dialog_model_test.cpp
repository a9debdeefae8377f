// The dialogs' logic without widgets: each field model's pieces and missing labels, and the
// command dialogs of the menus filled in as a user would.
#include "controller/dialog_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controller/menus.h"

namespace quobel::controller {
namespace {

// The order matters: a required picker of one variable starts on the first name, which is why
// income turns up in commands where no test chose it.
const std::vector<std::string> VARIABLES = {"income", "age", "hhsize", "state", "wt", "x"};

// The search goes depth first and compares each entry before the entries inside it, so the first
// match in menu order wins. The result refers into MENUS itself and is not a copy. The titles of
// the top menus are not compared, only those of their entries.
const Entry& find_entry(const std::string& title) {
    // The search is held in a std::function because it calls itself, which a lambda kept in an
    // auto variable could not do by its own name.
    std::function<const Entry*(const std::vector<Entry>&)> search =
        [&](const std::vector<Entry>& entries) -> const Entry* {
        for (const auto& entry : entries) {
            if (entry.title == title) return &entry;
            if (const Entry* inner = search(entry.entries)) return inner;
        }
        return nullptr;
    };
    for (const auto& m : MENUS)
        if (const Entry* entry = search(m.entries)) return *entry;
    // A title that is no longer in the menus ends the test with that title as the error, instead
    // of going on with a wrong dialog.
    throw std::out_of_range(title);
}

// The numbers given to field_as in the tests are positions in this entry's field list, so moving a
// field in the menus means changing them here.
CommandDialogModel dialog_for(const std::string& title,
                              const std::vector<std::string>& variables = VARIABLES) {
    const Entry& entry = find_entry(title);
    return CommandDialogModel(entry.title, entry.command, entry.fields, variables);
}

// It keeps the last text it was given, so a test can look at what was copied without a real
// clipboard.
class RecordingClipboard : public Clipboard {
  public:
    void set_text(const std::string& value) override { text = value; }
    std::string text;
};

// Starting from fresh parts shows what one model adds on its own, with nothing from other fields.
Parts filled(const FieldModel& model) {
    Parts parts = make_parts();
    model.contribute(parts);
    return parts;
}

// While a required field is empty, the preview names it in place of the command, and both OK and
// Copy are off, so a half-built line can be neither run nor copied.
TEST(CommandDialog, SortNeedsVariablesThenRuns) {
    auto dialog = dialog_for("Sort...");
    EXPECT_EQ(dialog.window_title(), "Sort");
    EXPECT_EQ(dialog.preview(), "needs: Variables");
    EXPECT_FALSE(dialog.ok_enabled());
    EXPECT_FALSE(dialog.copy_enabled());
    dialog.field_as<VarsModel>(0).set_selection({"income", "age"});
    EXPECT_EQ(dialog.preview(), "sort income age");
    EXPECT_TRUE(dialog.ok_enabled());
    EXPECT_TRUE(dialog.copy_enabled());
}

TEST(CommandDialog, Generate) {
    auto dialog = dialog_for("Generate variable...");
    auto& assign = dialog.field_as<AssignModel>(0);
    assign.new_name = "y";
    assign.expression = "income / hhsize";
    dialog.field_as<IfInModel>(1).if_text = "age >= 25";
    EXPECT_EQ(dialog.line(), "generate y = income / hhsize if age >= 25");
}

// The variables are left unchosen, which this dialog allows: the command then has no list, and the
// option follows the comma directly.
TEST(CommandDialog, SummarizeDetail) {
    auto dialog = dialog_for("Summary statistics...");
    dialog.field_as<FlagModel>(3).ticked = true;
    EXPECT_EQ(dialog.preview(), "summarize, detail");
}

// A weight needs both a kind and a variable. The dialog starts with the kind fw but no variable,
// so no brackets appear in the line. The two ticked options share one comma, in field order.
TEST(CommandDialog, TabulateWithAWeightKindButNoVariable) {
    auto dialog = dialog_for("Tabulate...");
    EXPECT_EQ(dialog.field_as<WeightModel>(3).kind_word(), "fw");
    dialog.field_as<VarsModel>(0).set_current(0);
    dialog.field_as<FlagModel>(4).ticked = true;
    dialog.field_as<FlagModel>(5).ticked = true;
    EXPECT_EQ(dialog.line(), "tabulate income, row col");
}

// Only one missing field is named at a time, so By group comes up once the variables are chosen.
// Kind 3 is pw, counting from the empty kind at 0. The word (mean) is there although the test
// never touches field 0.
TEST(CommandDialog, Collapse) {
    auto dialog = dialog_for("Collapse to means...");
    EXPECT_EQ(dialog.preview(), "needs: Variables");
    dialog.field_as<VarsModel>(1).set_selection({"income", "age"});
    EXPECT_EQ(dialog.preview(), "needs: By group");
    auto& weight = dialog.field_as<WeightModel>(2);
    weight.set_kind(3);
    weight.variable = "wt";
    dialog.field_as<TextModel>(3).set_text("state");
    EXPECT_EQ(dialog.preview(), "collapse (mean) income age [pw=wt], by(state)");
}

// The first choice is shown as (default) and adds nothing, so the command has no comma until a
// method is picked.
TEST(CommandDialog, CoxTies) {
    auto dialog = dialog_for("Cox regression...");
    dialog.field_as<VarsModel>(0).set_selection({"x"});
    auto& ties = dialog.field_as<ChoiceModel>(1);
    EXPECT_EQ(ties.shown()[static_cast<size_t>(ties.current())], "(default)");
    EXPECT_EQ(dialog.line(), "stcox x");
    ties.set_current(2);
    EXPECT_EQ(dialog.line(), "stcox x, efron");
}

// The assignment fills the place of a variable list, giving s = income, while the window text is
// wrapped in its option name as window(1 1 1).
TEST(CommandDialog, MovingAverage) {
    auto dialog = dialog_for("Moving average...");
    auto& assign = dialog.field_as<AssignModel>(0);
    assign.new_name = "s";
    assign.expression = "income";
    EXPECT_EQ(dialog.preview(), "needs: Window");
    dialog.field_as<TextModel>(1).set_text("1 1 1");
    EXPECT_EQ(dialog.preview(), "tssmooth ma s = income, window(1 1 1)");
}

// The dependent variable is left at its starting value, income. The if and in texts come from one
// field but make two clauses, and the weight goes after both and before any comma.
TEST(CommandDialog, ClausesComeInTheLanguageOrder) {
    auto dialog = dialog_for("Linear regression...");
    dialog.field_as<VarsModel>(1).set_selection({"age", "hhsize"});
    dialog.field_as<IfInModel>(2).if_text = " age > 20 ";
    dialog.field_as<IfInModel>(2).in_text = "1/100";
    dialog.field_as<WeightModel>(3).set_kind(1);
    dialog.field_as<WeightModel>(3).variable = "wt";
    EXPECT_EQ(dialog.line(), "regress income age hhsize if age > 20 in 1/100 [aw=wt]");
}

TEST(CommandDialog, CopyPutsThePreviewOnTheClipboard) {
    auto dialog = dialog_for("Table of statistics...");
    dialog.field_as<VarsModel>(0).set_selection({"income"});
    RecordingClipboard clipboard;
    dialog.copy(clipboard);
    EXPECT_EQ(clipboard.text, dialog.preview());
    EXPECT_EQ(clipboard.text, "tabstat income, statistics(mean sd n)");
}

// With no fields there is nothing to be missing, so the dialog is ready to run as soon as it
// opens.
TEST(CommandDialog, NoFieldsGivesTheCommandAlone) {
    CommandDialogModel dialog("Describe...", "describe", std::make_shared<const FieldList>(), {});
    EXPECT_EQ(dialog.window_title(), "Describe");
    EXPECT_EQ(dialog.line(), "describe");
    EXPECT_TRUE(dialog.ok_enabled());
    EXPECT_TRUE(dialog.copy_enabled());
}

TEST(CommandDialog, TitleLosesOnlyTrailingStopsAndSpaces) {
    EXPECT_EQ(dialog_for("t test, two groups...").window_title(), "t test, two groups");
}

TEST(CommandDialog, ModelDialogsWithoutData) {
    // The required pickers hold nothing, so the first one is named.
    auto dialog = dialog_for("Logistic regression...", {});
    EXPECT_EQ(dialog.preview(), "needs: Dependent variable");
}

// Three pickers behave differently before anything is chosen. The one for several variables is
// empty and missing, the required one for a single variable already holds the first name, and the
// optional one stands on a blank entry, adds nothing and is not missing. Chosen names keep the
// order they were given in: state, then age.
TEST(FieldModels, Vars) {
    VarsModel multi(Vars{}, VARIABLES);
    EXPECT_EQ(multi.missing(), "Variables");
    multi.set_selection({"state", "age"});
    EXPECT_EQ(filled(multi)["varlist"], (std::vector<std::string>{"state", "age"}));
    EXPECT_EQ(multi.missing(), std::nullopt);

    VarsModel single(Vars{"Row", true, false}, VARIABLES);
    EXPECT_EQ(single.chosen(), std::vector<std::string>{"income"});
    EXPECT_EQ(single.missing(), std::nullopt);

    VarsModel optional(Vars{"Column", true, true}, VARIABLES);
    EXPECT_EQ(optional.entries().front(), "");
    EXPECT_TRUE(optional.chosen().empty());
    EXPECT_TRUE(filled(optional)["varlist"].empty());
    EXPECT_EQ(optional.missing(), std::nullopt);

    // Without variables there is no first name to start on, so even the single picker reports its
    // label as missing.
    VarsModel empty(Vars{"Row", true, false}, {});
    EXPECT_TRUE(empty.entries().empty());
    EXPECT_EQ(empty.missing(), "Row");
}

TEST(FieldModels, Assign) {
    AssignModel assign(Assign{}, VARIABLES);
    EXPECT_EQ(assign.completions(), VARIABLES);
    EXPECT_EQ(assign.missing(), "New variable");
    assign.new_name = "y";
    EXPECT_EQ(assign.missing(), "Expression");
    // A name without an expression adds nothing, so no broken assignment such as y = can reach the
    // command.
    EXPECT_TRUE(filled(assign)["varlist"].empty());
    assign.new_name = "  y ";
    assign.expression = " a + b  ";
    EXPECT_EQ(filled(assign)["varlist"], std::vector<std::string>{"y = a + b"});
    EXPECT_EQ(assign.missing(), std::nullopt);
    EXPECT_TRUE(AssignModel(Assign{}, {}).completions().empty());
}

TEST(FieldModels, FlagAndChoice) {
    FlagModel flag(Flag{"detail", "Extra"});
    EXPECT_TRUE(filled(flag)["options"].empty());
    flag.ticked = true;
    EXPECT_EQ(filled(flag)["options"], std::vector<std::string>{"detail"});

    // The empty word stands for leaving the option out, and only its shown text differs. With two
    // choices the valid positions are 0 and 1, so 2 throws.
    ChoiceModel choice(Choice{"Ties", {"", "breslow"}});
    EXPECT_EQ(choice.shown(), (std::vector<std::string>{"(default)", "breslow"}));
    EXPECT_TRUE(filled(choice)["options"].empty());
    choice.set_current(1);
    EXPECT_EQ(filled(choice)["options"], std::vector<std::string>{"breslow"});
    EXPECT_THROW(choice.set_current(2), std::out_of_range);
}

// A starting text counts as filled in, so statistics(mean sd n) is added without any typing. The
// By group field offers a blank and the 6 variables, 7 entries in all, and spaces alone still
// leave it missing.
TEST(FieldModels, Text) {
    TextModel statistics(Text{"statistics", "Statistics", "", false, "mean sd n"}, VARIABLES);
    EXPECT_EQ(filled(statistics)["options"], std::vector<std::string>{"statistics(mean sd n)"});
    EXPECT_TRUE(statistics.entries().empty());

    TextModel by(Text{"by", "By group", "", true, "", true}, VARIABLES);
    EXPECT_EQ(by.entries().front(), "");
    EXPECT_EQ(by.entries().size(), VARIABLES.size() + 1);
    by.set_text("   ");
    EXPECT_EQ(by.missing(), "By group");
    // A typed text that names no variable is taken as it is, stripped.
    by.set_text(" region2 ");
    EXPECT_EQ(by.text(), "region2");
    EXPECT_EQ(filled(by)["options"], std::vector<std::string>{"by(region2)"});
    EXPECT_EQ(by.missing(), std::nullopt);
}

// Text of spaces alone adds no clause, which keeps a bare if or in out of the command.
TEST(FieldModels, IfIn) {
    IfInModel ifin;
    ifin.if_text = "   ";
    ifin.in_text = " ";
    Parts parts = filled(ifin);
    EXPECT_TRUE(parts["if"].empty());
    EXPECT_TRUE(parts["in"].empty());
    ifin.if_text = " age > 1 ";
    ifin.in_text = " 1/5";
    parts = filled(ifin);
    EXPECT_EQ(parts["if"], std::vector<std::string>{"age > 1"});
    EXPECT_EQ(parts["in"], std::vector<std::string>{"1/5"});
}

// set_kind takes a position in KINDS, so a change of that order would change which weight the
// dialogs write. A weight is never required: clearing the variable removes the clause and leaves
// nothing missing.
TEST(FieldModels, Weight) {
    EXPECT_EQ(std::vector<std::string_view>(WeightModel::KINDS.begin(), WeightModel::KINDS.end()),
              (std::vector<std::string_view>{"", "aw", "fw", "pw", "iw"}));
    WeightModel weight(Weight{}, VARIABLES);
    EXPECT_EQ(weight.kind_word(), "");
    weight.variable = "wt";
    EXPECT_TRUE(filled(weight)["weight"].empty());
    weight.set_kind(3);
    EXPECT_EQ(filled(weight)["weight"], std::vector<std::string>{"[pw=wt]"});
    weight.variable = "";
    EXPECT_TRUE(filled(weight)["weight"].empty());
    EXPECT_EQ(weight.missing(), std::nullopt);
    EXPECT_EQ(WeightModel(Weight{"fw"}, {}).kind_word(), "fw");
    // Only the short words are known as kinds; any other starting word, such as pweight, falls
    // back to no weight.
    EXPECT_EQ(WeightModel(Weight{"pweight"}, {}).kind_word(), "");
    EXPECT_EQ(weight.variables().front(), "");
}

// The path is written inside double quotes so that a space in it does not split the option. An
// empty path adds nothing and is allowed.
TEST(FieldModels, Saving) {
    SavingModel saving;
    EXPECT_TRUE(filled(saving)["options"].empty());
    saving.path = "my charts/a.html";
    EXPECT_EQ(filled(saving)["options"], std::vector<std::string>{"saving(\"my charts/a.html\")"});
    EXPECT_EQ(saving.missing(), std::nullopt);
    // A double quote would end the quoted path early and change the command.
    saving.path = "a\".html";
    EXPECT_EQ(saving.missing(), "Save to");
    EXPECT_TRUE(filled(saving)["options"].empty());
    // The same path inside a dialog shows the effect for the user: the preview names the field and
    // OK stays off, so the chart is not drawn without its saving option.
    CommandDialogModel dialog("Chart...", "graph bar x",
                              std::make_shared<const FieldList>(FieldList{Saving{}}), {});
    dialog.field_as<SavingModel>(0).path = "a\".html";
    EXPECT_EQ(dialog.preview(), "needs: Save to");
    EXPECT_FALSE(dialog.ok_enabled());
}

// A model that overrides nothing leaves the five lists of make_parts empty and is never missing,
// so a new kind of field need only override what it uses.
TEST(FieldModels, BaseAddsNothing) {
    FieldModel base;
    Parts parts = filled(base);
    for (const auto& [key, entries] : parts) EXPECT_TRUE(entries.empty()) << key;
    EXPECT_EQ(base.missing(), std::nullopt);
    EXPECT_EQ(parts.size(), 5u);
}

}  // namespace
}  // namespace quobel::controller
