// The writer of .dta files (release 119) through ReadStat: each column gets the Stata type
// that holds its values, its variable label and, where Stata allows them, its value labels.
#include <readstat.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "frame/missing_tag.h"
#include "io/calendar.h"
#include "io/cell_text.h"
#include "io/file_access.h"
#include "io/stata_spss/stata_spss.h"

namespace quobel::io::stata_spss {

namespace {

constexpr size_t kMaxStrWidth = 2045;
// Stata's long holds -2,147,483,647 to 2,147,483,620; the values above are missing codes.
constexpr int64_t kLongMin = -2147483647;
constexpr int64_t kLongMax = 2147483620;

// How one column is stored.
enum class Storage { Long, Double, Str, StrL };

struct Plan {
    Storage storage = Storage::Double;
    size_t width = 1;
    const char* format = nullptr;  // %td or %tc for date-times
    double datetime_unit = 0;      // nanoseconds per stored unit
};

Plan plan_for(const Column& column) {
    Plan plan;
    switch (column.kind()) {
        case Kind::Bool:
            plan.storage = Storage::Long;
            return plan;
        case Kind::Int8:
        case Kind::Int16:
        case Kind::Int32: {
            plan.storage = Storage::Long;
            for (size_t i = 0; i < column.size(); ++i) {
                const double v = column.number(i);
                if (v < kLongMin || v > kLongMax) plan.storage = Storage::Double;
            }
            return plan;
        }
        case Kind::Int64:
        case Kind::Float32:
        case Kind::Float64:
            return plan;
        case Kind::Datetime: {
            bool midnight = true;
            for (int64_t v : column.datetime_values().values)
                if (v != kNaT && v % kNanosPerDay != 0) midnight = false;
            plan.format = midnight ? "%td" : "%tc";
            plan.datetime_unit = midnight ? static_cast<double>(kNanosPerDay) : 1e6;
            return plan;
        }
        case Kind::Category:
            return plan_for(*column.category_data().categories);
        case Kind::Object:
            break;
    }
    const ObjectData& cells = column.objects();
    bool any_text = false, any_other = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells.is_text(i))
            any_text = true;
        else if (!cells.is_missing(i))
            any_other = true;
    }
    if (!any_text && (any_other || cells.size() > 0) && !cells.all_text()) return plan;  // numbers
    plan.storage = Storage::Str;
    CellText text(column);
    size_t width = 1;
    for (size_t i = 0; i < cells.size(); ++i) {
        const size_t n = cells.is_text(i) ? cells.text(i).size() : text.text(i).size();
        width = std::max(width, n);
    }
    if (width > kMaxStrWidth) plan.storage = Storage::StrL;
    plan.width = width;
    return plan;
}

// The value of row i of a numeric plan, NaN when missing.
double number_of(const Column& column, const Plan& plan, size_t i) {
    if (column.kind() == Kind::Category) {
        const auto& d = column.category_data();
        return d.codes[i] < 0 ? kNaN
                              : number_of(*d.categories, plan, static_cast<size_t>(d.codes[i]));
    }
    if (column.kind() == Kind::Datetime) {
        const int64_t ns = column.datetime_values().values[i];
        if (ns == kNaT) return kNaN;
        // Stata counts from 1960-01-01, 3,653 days before 1970-01-01.
        const double since_1960 =
            static_cast<double>(ns) + 3653.0 * static_cast<double>(kNanosPerDay);
        return std::floor(since_1960 / plan.datetime_unit + 0.5);
    }
    if (column.kind() == Kind::Object) {
        const ObjectData& cells = column.objects();
        return cells.is_missing(i) ? kNaN : cells.float_value(i);
    }
    return column.number(i);
}

bool whole_int32(const Cell& cell, int32_t& out) {
    double v;
    if (cell.tag == CellTag::Int)
        v = static_cast<double>(cell.int_value);
    else if (cell.tag == CellTag::Float)
        v = cell.float_value;
    else if (cell.tag == CellTag::Bool)
        v = cell.bool_value ? 1 : 0;
    else
        return false;
    if (!(v == std::floor(v)) || v < kLongMin || v > kLongMax) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// 'a' to 'z' for the value ".a" to ".z" of a label of an extended missing value, else 0.
char missing_code_tag(const Cell& value) {
    const std::string& t = value.text;
    if (value.tag != CellTag::Text || t.size() != 2 || t[0] != '.' || t[1] < 'a' || t[1] > 'z')
        return 0;
    return t[1];
}

// A missing value, written as .a to .z when it carries one of those letters.
readstat_error_t insert_missing(readstat_writer_t* w, readstat_variable_t* v, double x) {
    const char tag = missing_tag(x);
    return tag ? readstat_insert_tagged_missing_value(w, v, tag)
               : readstat_insert_missing_value(w, v);
}

struct Output {
    AtomicFile* file;
    std::string failure;
};

ssize_t write_bytes(const void* data, size_t length, void* ctx) {
    auto& out = *static_cast<Output*>(ctx);
    try {
        out.file->write(std::string_view(static_cast<const char*>(data), length));
        return static_cast<ssize_t>(length);
    } catch (const std::exception& e) {
        out.failure = e.what();
        return -1;
    }
}

struct WriterDeleter {
    void operator()(readstat_writer_t* w) const { readstat_writer_free(w); }
};

void check(readstat_error_t error, const Output& out) {
    if (error == READSTAT_OK) return;
    if (!out.failure.empty()) throw UnexpectedError("OSError", out.failure);
    throw UnexpectedError("ReadstatError", readstat_error_message(error));
}

}  // namespace

void write_dta(const Frame& frame, const std::string& path, const VariableLabels& variable_labels,
               const ValueLabels& value_labels) {
    if (frame.nrows() > static_cast<size_t>(INT32_MAX))
        throw UnexpectedError("ReadstatError", "too many observations for a Stata file");
    std::vector<Plan> plans;
    for (size_t c = 0; c < frame.ncols(); ++c) plans.push_back(plan_for(frame.column(c)));

    AtomicFile file(path);
    Output out{&file, {}};
    std::unique_ptr<readstat_writer_t, WriterDeleter> writer(readstat_writer_init());
    readstat_writer_t* w = writer.get();
    readstat_set_data_writer(w, write_bytes);
    // Release 119; but ReadStat writes the strL references of release 119 in the layout of
    // 118, which other readers take for different texts, so a file with strL columns (and few
    // enough variables for 118) is written as 118, which is otherwise the same format.
    const bool any_strl = std::any_of(plans.begin(), plans.end(),
                                      [](const Plan& p) { return p.storage == Storage::StrL; });
    const uint8_t release = any_strl && frame.ncols() <= 32767 ? 118 : 119;
    check(readstat_writer_set_file_format_version(w, release), out);

    std::vector<readstat_variable_t*> variables;
    std::vector<std::vector<readstat_string_ref_t*>> refs(frame.ncols());
    for (size_t c = 0; c < frame.ncols(); ++c) {
        const std::string& name = frame.name(c);
        const Plan& plan = plans[c];
        readstat_type_t type = READSTAT_TYPE_DOUBLE;
        size_t width = 0;
        if (plan.storage == Storage::Long) type = READSTAT_TYPE_INT32;
        if (plan.storage == Storage::Str) {
            type = READSTAT_TYPE_STRING;
            width = plan.width;
        }
        if (plan.storage == Storage::StrL) type = READSTAT_TYPE_STRING_REF;
        readstat_variable_t* v = readstat_add_variable(w, name.c_str(), type, width);
        auto label = variable_labels.find(name);
        if (label != variable_labels.end()) readstat_variable_set_label(v, label->second.c_str());
        if (plan.format) readstat_variable_set_format(v, plan.format);
        auto labels = value_labels.find(name);
        const bool numeric = plan.storage == Storage::Long || plan.storage == Storage::Double;
        if (numeric && !plan.format && labels != value_labels.end() && !labels->second.empty()) {
            readstat_label_set_t* set =
                readstat_add_label_set(w, READSTAT_TYPE_INT32, name.c_str());
            for (const ValueLabel& entry : labels->second) {
                int32_t key;
                if (whole_int32(entry.value, key))
                    readstat_label_int32_value(set, key, entry.label.c_str());
                else if (const char tag = missing_code_tag(entry.value))
                    readstat_label_tagged_value(set, tag, entry.label.c_str());
            }
            readstat_variable_set_label_set(v, set);
        }
        if (plan.storage == Storage::StrL) {
            CellText text(frame.column(c));
            refs[c].reserve(frame.nrows());
            for (size_t r = 0; r < frame.nrows(); ++r)
                refs[c].push_back(readstat_add_string_ref(w, text.text(r).c_str()));
        }
        variables.push_back(v);
    }

    check(readstat_begin_writing_dta(w, &out, static_cast<long>(frame.nrows())), out);
    std::vector<std::unique_ptr<CellText>> texts(frame.ncols());
    // Numeric columns as doubles once, rather than cell by cell.
    std::vector<std::vector<double>> numbers(frame.ncols());
    for (size_t c = 0; c < frame.ncols(); ++c) {
        const Column& column = frame.column(c);
        if (plans[c].storage == Storage::Str) texts[c] = std::make_unique<CellText>(column);
        const bool numeric_plan =
            plans[c].storage == Storage::Long || plans[c].storage == Storage::Double;
        if (numeric_plan && column.is_numeric()) numbers[c] = column.to_doubles();
    }
    std::string cell;
    for (size_t r = 0; r < frame.nrows(); ++r) {
        check(readstat_begin_row(w), out);
        for (size_t c = 0; c < frame.ncols(); ++c) {
            const Column& column = frame.column(c);
            readstat_variable_t* v = variables[c];
            switch (plans[c].storage) {
                case Storage::Str:
                    cell.clear();
                    texts[c]->append(cell, r);
                    check(readstat_insert_string_value(w, v, cell.c_str()), out);
                    break;
                case Storage::StrL:
                    check(readstat_insert_string_ref(w, v, refs[c][r]), out);
                    break;
                case Storage::Long: {
                    const double x =
                        numbers[c].empty() ? number_of(column, plans[c], r) : numbers[c][r];
                    check(std::isnan(x)
                              ? insert_missing(w, v, x)
                              : readstat_insert_int32_value(w, v, static_cast<int32_t>(x)),
                          out);
                    break;
                }
                case Storage::Double: {
                    const double x =
                        numbers[c].empty() ? number_of(column, plans[c], r) : numbers[c][r];
                    check(std::isnan(x) ? insert_missing(w, v, x)
                                        : readstat_insert_double_value(w, v, x),
                          out);
                    break;
                }
            }
        }
        check(readstat_end_row(w), out);
    }
    check(readstat_end_writing(w), out);
    writer.reset();
    file.commit();
}

}  // namespace quobel::io::stata_spss
