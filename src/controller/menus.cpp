/*
 * Builds the tree of commands that the menus offer, as plain data. build_menus fills three vectors
 * of entries through the Entry factories and small helpers that make field records, then returns
 * them as the top-level menus. Dialog entries hold shared pointers to constant field lists, so
 * copying an entry does not copy its fields. Entries made by model_entry all point at the one
 * MODEL list, which therefore has to exist before MENUS is initialised. Order within a field list
 * carries meaning, because the dialog collects the command's pieces in that order.
 */
#include "controller/menus.h"

#include <utility>

namespace quobel::controller {

// Like the other factories, starts from a default Entry and sets only the members its shape uses,
// so the rest stay empty. The field list may be shared with other entries.
Entry Entry::dialog(std::string title, std::string command,
                    std::shared_ptr<const FieldList> fields) {
    Entry entry;
    entry.shape = Shape::Dialog;
    entry.title = std::move(title);
    entry.command = std::move(command);
    entry.fields = std::move(fields);
    return entry;
}

// There is no field list to complete the command, so the string must be the whole line, as in
// "manual charts".
Entry Entry::immediate(std::string title, std::string command) {
    Entry entry;
    entry.shape = Shape::Immediate;
    entry.title = std::move(title);
    entry.command = std::move(command);
    return entry;
}

// The submenu owns its entries, and these may be submenus themselves.
Entry Entry::submenu(std::string title, std::vector<Entry> entries) {
    Entry entry;
    entry.shape = Shape::Submenu;
    entry.title = std::move(title);
    entry.entries = std::move(entries);
    return entry;
}

// A default Entry already has Shape::Separator, so nothing needs to be set.
Entry Entry::separator() {
    return Entry{};
}

namespace {

// Puts the list behind a pointer to const, so entries can share it without one of them changing
// another's fields.
std::shared_ptr<const FieldList> fields(FieldList list) {
    return std::make_shared<const FieldList>(std::move(list));
}

// Without arguments this is a required multi-select list. The flags go by position: vars("Column
// variable", true, true) is a single picker that may stay empty.
Vars vars(std::string label = "Variables", bool single = false, bool optional = false) {
    return Vars{std::move(label), single, optional};
}

// The braces follow the member order of Text, not the parameter order: placeholder moves ahead of
// variable, and required goes last. Both flags are bools, so swapping them would still compile.
Text text_field(std::string option, std::string label, bool variable = false, bool required = false,
                std::string placeholder = "", std::string default_value = "") {
    return Text{std::move(option), std::move(label),         std::move(placeholder),
                variable,          std::move(default_value), required};
}

// An optional picker: it starts on the empty entry and adds by(...) only once a variable is
// picked. Where the group is required, the entries below call text_field directly.
Text by_group() {
    return text_field("by", "By group", true);
}

// Copies the MODEL pointer, not the list, so it may run only after MODEL has been initialised.
Entry model_entry(std::string title, std::string command) {
    return Entry::dialog(std::move(title), std::move(command), MODEL);
}

std::vector<Menu> build_menus() {
    // Each call makes a separate list holding one required multi-select field.
    const auto one_list = [] { return fields({vars()}); };

    // In the collapse entry the Choice stands before the variables and writes to "varlist", so
    // "(sum)" with income and group state reads "collapse (sum) income, by(state)". Swapping the
    // two fields would put the statistic after the names.
    std::vector<Entry> data = {
        Entry::immediate("Describe", "describe"),
        Entry::immediate("Browse", "browse"),
        Entry::separator(),
        Entry::dialog("Sort...", "sort", one_list()),
        Entry::dialog("Keep variables...", "keep", one_list()),
        Entry::dialog("Drop variables...", "drop", one_list()),
        Entry::separator(),
        Entry::dialog("Generate variable...", "generate", fields({Assign{}, IfIn{}})),
        Entry::dialog(
            "Collapse to means...", "collapse",
            fields(
                {Choice{"Statistic", {"(mean)", "(sum)", "(median)", "(sd)", "(count)"}, "varlist"},
                 vars(), Weight{}, text_field("by", "By group", true, true)})),
    };

    // MODEL is const and shared, so linear regression extends a copy of its own. The weight field
    // therefore does not appear in the dialogs made by model_entry.
    FieldList regress_fields(*MODEL);
    regress_fields.push_back(Weight{});

    // A default without the required flag can be cleared: emptying "mean sd n" just drops
    // statistics(...). Window and Period have defaults but are required, so clearing them holds
    // back OK. Ties lists the empty value first, so it adds no option until changed. A command of
    // several words is used as it stands: "svy: mean" with income gives "svy: mean income".
    std::vector<Entry> statistics = {
        Entry::submenu(
            "Summaries",
            {Entry::dialog("Summary statistics...", "summarize",
                           fields({vars("Variables", false, true), IfIn{}, Weight{},
                                   Flag{"detail", "Extra statistics"}})),
             Entry::dialog("Table of statistics...", "tabstat",
                           fields({vars(), Weight{},
                                   text_field("statistics", "Statistics", false, false,
                                              "mean sd n sum median min max", "mean sd n"),
                                   by_group()})),
             Entry::dialog("Correlations...", "correlate", one_list())}),
        Entry::submenu(
            "Tables",
            {Entry::dialog(
                "Tabulate...", "tabulate",
                fields({vars("Row variable", true), vars("Column variable", true, true), IfIn{},
                        Weight{"fw"}, Flag{"row", "Row percentages"},
                        Flag{"col", "Column percentages"}, Flag{"nofreq", "Hide counts"}}))}),
        Entry::submenu("Tests",
                       {Entry::dialog("t test, two groups...", "ttest",
                                      fields({vars("Variable", true),
                                              text_field("by", "Group variable", true, true)}))}),
        Entry::separator(),
        Entry::dialog("Linear regression...", "regress", fields(std::move(regress_fields))),
        Entry::submenu("Binary outcomes", {model_entry("Logistic regression...", "logit"),
                                           model_entry("Probit regression...", "probit")}),
        Entry::submenu("Count outcomes", {model_entry("Poisson regression...", "poisson"),
                                          model_entry("Negative binomial...", "nbreg")}),
        Entry::submenu("Ordered outcomes", {model_entry("Ordered logit...", "ologit"),
                                            model_entry("Ordered probit...", "oprobit")}),
        model_entry("Multinomial logit...", "mlogit"),
        Entry::separator(),
        Entry::submenu(
            "Survey",
            {Entry::dialog("Declare survey design...", "svyset",
                           fields({vars("Primary sampling unit", true), Weight{"pw"},
                                   text_field("strata", "Strata", true)})),
             Entry::separator(), Entry::dialog("Mean...", "svy: mean", one_list()),
             Entry::dialog("Total...", "svy: total", one_list()),
             Entry::dialog("Proportion...", "svy: proportion", one_list()),
             Entry::dialog("Ratio...", "svy: ratio", one_list()),
             model_entry("Regression...", "svy: regress"),
             Entry::dialog("Two-way table...", "svy: tabulate",
                           fields({vars("Row variable", true), vars("Column variable", true)}))}),
        Entry::submenu(
            "Survival",
            {Entry::dialog("Declare survival data...", "stset",
                           fields({vars("Time variable", true),
                                   text_field("failure", "Failure indicator", true, true)})),
             Entry::dialog("Survivor table...", "sts list", fields({by_group()})),
             Entry::dialog("Survivor graph...", "sts graph", fields({by_group()})),
             Entry::dialog("Log-rank test...", "sts test", fields({by_group()})),
             Entry::dialog(
                 "Cox regression...", "stcox",
                 fields({vars("Covariates"), Choice{"Ties", {"", "breslow", "efron"}}}))}),
        Entry::submenu(
            "Time series",
            {Entry::dialog("Declare time variable...", "tsset",
                           fields({vars("Time variable", true),
                                   text_field("delta", "Step", false, false, "1")})),
             Entry::dialog("Moving average...", "tssmooth ma",
                           fields({Assign{"New variable", "Of variable"},
                                   text_field("window", "Window", false, true, "1 1 1")})),
             Entry::dialog("Decomposition...", "tsdecomp",
                           fields({vars("Variable", true),
                                   text_field("period", "Period", false, true, "12")}))}),
    };

    // chart("Bar", "bar") yields the line "manual graph bar", so the item runs at once and asks
    // for no variables.
    const auto chart = [](const char* title, const char* kind) {
        return Entry::immediate(title, std::string("manual graph ") + kind);
    };
    // Every command in this menu is immediate, so none of its items carries a field list.
    std::vector<Entry> graphics = {
        Entry::immediate("How the charts work", "manual charts"),
        Entry::separator(),
        Entry::submenu("Distributions",
                       {chart("Histogram", "histogram"), chart("Kernel density", "kdensity"),
                        chart("Box plot", "box"), chart("Violin", "violin")}),
        Entry::submenu(
            "Comparing categories",
            {chart("Bar", "bar"), chart("Horizontal bar", "hbar"), chart("Grouped bar", "groupbar"),
             chart("Stacked bar", "stackbar"), chart("Dot", "dot"), chart("Lollipop", "lollipop"),
             chart("Dumbbell", "dumbbell")}),
        Entry::submenu("Relationships", {chart("Scatter", "scatter"), chart("Line", "line"),
                                         chart("Area", "area"), chart("Heatmap", "heatmap")}),
        Entry::submenu("Change over time",
                       {chart("Bump", "bump"), chart("Slope", "slope"), chart("Stream", "stream"),
                        chart("Stacked area", "stackarea")}),
        Entry::submenu("Parts of a whole", {chart("Pie", "pie")}),
        Entry::submenu("Populations", {chart("Population pyramid", "pyramid")}),
        Entry::submenu("Models", {chart("Coefficient plot", "coefplot")}),
    };

    return {{"&Data", std::move(data)},
            {"&Statistics", std::move(statistics)},
            {"&Graphics", std::move(graphics)}};
}

}  // namespace

// Both Vars fields feed the varlist in field order, so the dependent variable must come first: y
// with x1 and x2 gives "logit y x1 x2".
const std::shared_ptr<const FieldList> MODEL =
    fields({Vars{"Dependent variable", true, false}, Vars{"Independent variables"}, IfIn{}});

// Must stay below MODEL: namespace-scope variables in one source file are initialised in the order
// of their definitions, and build_menus both dereferences MODEL and copies its pointer. Static
// initialisers in other source files have no such ordering and should not read MENUS.
const std::vector<Menu> MENUS = build_menus();

}  // namespace quobel::controller
