#pragma once
// The command menus as data: the eight field-record kinds describing one command's arguments,
// the field list MODEL the model commands share, and the menu tree MENUS the window walks.
// Built once at start-up and only read afterwards.

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quobel::controller {

// Variables going into the varlist.
struct Vars {
    std::string label = "Variables";
    bool single = false;
    bool optional = false;
};
// A new variable set to an expression: "newvar = expression".
struct Assign {
    std::string new_label = "New variable";
    std::string expression_label = "Expression";
};
// A bare option, such as detail.
struct Flag {
    std::string option;
    std::string label;
};
// One bare value out of several; the empty value leaves it out.
struct Choice {
    std::string label;
    std::vector<std::string> values;
    std::string slot = "options";
};
// An option that takes a value, such as by(state).
struct Text {
    std::string option;
    std::string label;
    std::string placeholder = "";
    bool variable = false;
    std::string default_value = "";
    bool required = false;
};
// The if and in clauses.
struct IfIn {};
// A weight clause such as [pw=wt]; `default_value` is the kind chosen at the start.
struct Weight {
    std::string default_value = "";
};
// The saving option of a chart.
struct Saving {};

using Field = std::variant<Vars, Assign, Flag, Choice, Text, IfIn, Weight, Saving>;
using FieldList = std::vector<Field>;

// The field list of the model commands, shared by every entry that uses it.
extern const std::shared_ptr<const FieldList> MODEL;

// One item of a menu's entry list.
struct Entry {
    enum class Shape { Dialog, Immediate, Submenu, Separator };

    static Entry dialog(std::string title, std::string command,
                        std::shared_ptr<const FieldList> fields);
    static Entry immediate(std::string title, std::string command);
    static Entry submenu(std::string title, std::vector<Entry> entries);
    static Entry separator();

    Shape shape = Shape::Separator;
    std::string title;
    std::string command;
    // The dialog's fields (dialog entries only).
    std::shared_ptr<const FieldList> fields;
    // The submenu's entries (submenus only).
    std::vector<Entry> entries;
};

struct Menu {
    std::string title;
    std::vector<Entry> entries;
};

// "&Data", "&Statistics" and "&Graphics", in that order.
extern const std::vector<Menu> MENUS;

}  // namespace quobel::controller
