#pragma once
// Stata (.dta) and SPSS (.sav) data files, with their variable and value labels. Labelled
// columns keep their stored codes. Releases 114 to 119 of .dta are read by our own reader,
// older releases and .sav through ReadStat.
//
// Reading: Stata byte, int, long and float variables keep their width (int8, int16, int32,
// float32), as pandas reads them; byte, int and long holding a missing value are float64, and
// so is a float holding .a to .z; double is float64; SPSS numbers are float64; texts are text
// columns (trailing blanks kept by our own reader); variables with a date, date-time or
// time-of-day format are date-time columns that keep the display format (a time of day on
// 1960-01-01; SPSS dates as %td, date-times and times as %tc), or texts of the dates when a
// value lies outside the date-time range. Missing values of every kind (system, Stata's .a to
// .z, SPSS user-defined) are missing; .a to .z keep their letter (missing_tag.h), and a value
// label of one has the text ".a" as its value.
//
// Writing (.dta release 119, or 118 for files with strL columns): each integer column in the
// narrowest Stata type from its own width up that holds its values, as pandas' writer does
// (bool and int8 as byte, else int; int16 as int, else long; int32 and int64 as long, else
// double), float32 as float, float64 as double, texts as str# (strL beyond 2,045 bytes; a
// missing text is written empty), int64 columns with values beyond 2^53 as the text of each
// value, date-times in their display format (%td when every value is at midnight and %tc
// otherwise, for those without one), other object columns as the text of each value. Each
// column carries its variable label and, for numeric columns, its value labels with
// whole-number keys. .a to .z are written as themselves.

#include <map>
#include <string>
#include <vector>

#include "io/data_file.h"

namespace quobel::io::stata_spss {

DataFile read_dta(const std::string& path);
DataFile read_sav(const std::string& path);

// Variable name to the name of its label set, where the session knows one.
using LabelSetNames = std::map<std::string, std::string>;

// Writes the file and returns the lines that say what it could not hold as given (a column
// of integers beyond 2^53 saved as text, value labels left out), each in parentheses.
std::vector<std::string> write_dta(const Frame& frame, const std::string& path,
                                   const VariableLabels& variable_labels = {},
                                   const ValueLabels& value_labels = {},
                                   const LabelSetNames& label_set_names = {});

}  // namespace quobel::io::stata_spss
