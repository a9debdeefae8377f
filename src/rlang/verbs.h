#pragma once
// The dplyr verbs. Each receives its unevaluated call (the data is the first positional
// argument, where a pipe puts it) and the caller's scope, and returns a new frame or grouped
// frame; the frame it was given is never changed.

#include <string>
#include <string_view>
#include <vector>

#include "rlang/nodes.h"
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
