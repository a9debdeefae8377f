#pragma once
// Recipes: worked examples that ship as do-files, and the command `recipe` that lists, shows,
// runs and copies them.

#include <string>
#include <string_view>
#include <vector>

namespace quobel {
class Session;
class Registry;
struct Command;
}  // namespace quobel

namespace quobel::help {

struct RecipeEntry {
    std::string file;      // "01_attrition.do"
    std::string title;     // from "* RECIPE n -- title", else the file name
    std::string question;  // from "* Question: ...", else ""
};

std::string recipes_dir();
// Every .do file of the recipe folder in name order; empty when there is no folder.
std::vector<RecipeEntry> list_recipes();
// The file a word means (1, 01, attrition, 01_attrition, 01_attrition.do; a part of one name);
// StataError when none or several fit.
std::string find_recipe(std::string_view word);

std::string do_recipe(Session& session, const Command& command);
void register_commands(Registry& registry);

}  // namespace quobel::help
