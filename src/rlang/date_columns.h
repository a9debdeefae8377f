#pragma once
// The dates a rendering of an R line knows of: which columns hold dates (and in which unit) as
// it walks the pipeline, and what an expression makes of them. R mode reads a date as a date
// and its number as R's (days or seconds since 1970); Stata's numbers of dates count from 1960,
// and pandas has dates of its own, so a rendering writes a date only in forms that mean the
// same there, and refuses the rest.

#include <map>
#include <optional>
#include <string>

#include "frame/date_numbers.h"
#include "rlang/nodes.h"

namespace quobel::rlang {

using DateColumns = std::map<std::string, DateUnit>;

// The unit of the date an expression gives: a date column, a date plus or minus a number, or
// min, max, median or mean of a date column; none for anything else.
std::optional<DateUnit> date_made(const Node& node, const DateColumns& dates);

// The first date column the expression reads, anywhere in it; none when it reads none.
std::optional<std::string> date_read(const Node& node, const DateColumns& dates);

// The date columns after a mutate of `name` = `expression`, a rename, or a step that keeps
// only some columns.
void after_mutate(DateColumns& dates, const std::string& name, const Node& expression);
void after_rename(DateColumns& dates, const std::string& from, const std::string& to);

}  // namespace quobel::rlang
