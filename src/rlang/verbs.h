#pragma once
// The dplyr verbs. Each receives its unevaluated call (the data is the first positional
// argument, where a pipe puts it) and the caller's scope, and returns a new frame or grouped
// frame; the frame it was given is never changed.

#include <string>
#include <string_view>
#include <vector>

#include "rlang/nodes.h"
#include "rlang/rerror.h"
#include "rlang/values.h"

namespace quobel::rlang {

using VerbFunction = Value (*)(const Call& node, const Scope& scope);

// The verb of that name, or null.
VerbFunction find_verb(std::string_view name);

// The column names a verb was given: a bare name must be a column of `frame` (else
// "<verb>(): there is no column called <name>"), a text is taken as it is, anything else is
// refused with "<verb>() takes column names".
std::vector<std::string> column_names(const std::vector<const Node*>& nodes, const Frame& frame,
                                      std::string_view verb);

// What every verb does first: the data, its first positional argument evaluated in the
// caller's scope; with no argument at all, "<verb>() needs a data frame as its first argument".
Value verb_data(const Call& node, const Scope& scope, std::string_view verb);
// The positional arguments after the data.
std::vector<const Node*> nodes_after_data(const Call& node);

// Refusals of what a verb does not read, each naming it: any named argument ("count(wt = ) is
// not in the subset R mode understands"), and positional arguments after the first `kept`.
void refuse_named(const Call& node, std::string_view verb);
void refuse_positional_after(const Call& node, size_t kept, std::string_view verb);
// A name a verb makes a column of must be a variable name: "mutate(): a.b cannot be a variable
// name (it holds a character other than letters, digits and _)". A name beginning with "." is
// one of dplyr's own arguments (.groups, .keep, .by), which R mode does not read.
void check_new_name(const std::string& name, std::string_view verb);
// The refusal of across(), with the form that works.
RError across_refusal();
// The refusal of a function R mode does not have, with the form that works where the subset has
// one (tally(), add_count()).
RError outside_the_subset(const Call& node);

// The columns count() counts by: the grouping in force first, then the columns it was given,
// each once, as dplyr counts a grouped frame.
std::vector<std::string> counted_columns(const std::vector<std::string>& grouping,
                                         const std::vector<std::string>& given);
// The name count() gives its counts: n, or nn (nnn, ...) when a column counted is called n.
std::string count_column_name(const std::vector<std::string>& counted);

Value verb_filter(const Call& node, const Scope& scope);
Value verb_mutate(const Call& node, const Scope& scope);
Value verb_group_by(const Call& node, const Scope& scope);
Value verb_summarise(const Call& node, const Scope& scope);
Value verb_arrange(const Call& node, const Scope& scope);
Value verb_select(const Call& node, const Scope& scope);
Value verb_rename(const Call& node, const Scope& scope);
Value verb_count(const Call& node, const Scope& scope);
Value verb_distinct(const Call& node, const Scope& scope);
Value verb_left_join(const Call& node, const Scope& scope);
Value verb_ungroup(const Call& node, const Scope& scope);

}  // namespace quobel::rlang
