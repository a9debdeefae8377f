// The writer of .dta files (release 119) through ReadStat: each column gets the Stata type
// that holds its values, its variable label and, where Stata allows them, its value labels.
#include <readstat.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "frame/date_numbers.h"
#include "frame/missing_tag.h"
#include "io/calendar.h"
#include "io/cell_text.h"
#include "io/file_access.h"
#include "io/stata_spss/dta_write_checks.h"
#include "io/stata_spss/stata_spss.h"
#include "text/number_text.h"

namespace quobel::io::stata_spss {

namespace {

// The widest fixed-width string, in bytes. plan_for moves an object column of texts to strL when
// its longest text exceeds this.
constexpr size_t kMaxStrWidth = 2045;

// How one column is stored.
enum class Storage { Byte, Int, Long, Float, Double, Str, StrL };

// The values each whole-number type holds; those above are missing codes.
struct WholeRange {
    Storage storage;
    // Both ends are inclusive.
    int64_t smallest, largest;
};
constexpr WholeRange kByte{Storage::Byte, -127, 100};
constexpr WholeRange kInt{Storage::Int, -32767, 32740};
constexpr WholeRange kLong{Storage::Long, -2147483647, 2147483620};

bool is_numeric_storage(Storage storage) {
    return storage != Storage::Str && storage != Storage::StrL;
}

// Decided once per column before anything is written, then followed for both the variable's
// declaration and its cells. The defaults describe a plain double; width matters only to texts and
// starts at 1, so a column of empty strings still gets a valid width.
struct Plan {
    Storage storage = Storage::Double;
    size_t width = 1;
    std::string format;  // the display format of date-times
    DateUnit unit = DateUnit::Days;
};

// The first of the whole-number types given that holds every value, else double; as pandas'
// writer does, an integer column keeps at least its own width (int8 as byte, int16 as int,
// int32 and int64 as long).
Storage whole_storage(const Column& column, std::initializer_list<WholeRange> ranges) {
    // Both bounds start at 0, so an empty column fits the first range offered and keeps its own
    // width.
    int64_t low = 0, high = 0;
    column.visit([&](const auto& d) {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, Bools>) {
            high = 1;
        } else if constexpr (std::is_same_v<T, std::vector<int8_t>> ||
                             std::is_same_v<T, std::vector<int16_t>> ||
                             std::is_same_v<T, std::vector<int32_t>> ||
                             std::is_same_v<T, std::vector<int64_t>>) {
            if (d.empty()) return;
            const auto [lo, hi] = std::minmax_element(d.begin(), d.end());
            low = *lo;
            high = *hi;
        }
    });
    // The ranges must be given from narrow to wide, since the first fit wins. An int8 column
    // reaching 120 fails the byte limit of 100 and becomes int; an int64 column reaching
    // 3,000,000,000 fits none and becomes double.
    for (const WholeRange& range : ranges)
        if (low >= range.smallest && high <= range.largest) return range.storage;
    return Storage::Double;
}

// Picks the narrowest suitable storage by scanning the whole column. Kinds with a fixed answer
// return inside the switch; objects, and integers too large for a double, leave it and are sized
// as text or recognised as numbers below.
Plan plan_for(const Column& column) {
    Plan plan;
    switch (column.kind()) {
        case Kind::Bool:
        case Kind::Int8:
            plan.storage = whole_storage(column, {kByte, kInt});
            return plan;
        case Kind::Int16:
            plan.storage = whole_storage(column, {kInt, kLong});
            return plan;
        case Kind::Int32:
            plan.storage = whole_storage(column, {kLong});
            return plan;
        case Kind::Int64:
            if (holds_inexact_integers(column)) break;  // saved as text
            plan.storage = whole_storage(column, {kLong});
            return plan;
        case Kind::Float32:
            plan.storage = Storage::Float;
            return plan;
        case Kind::Float64:
            return plan;
        case Kind::Datetime: {
            // Storage stays double: date numbers are counted in the unit chosen here, which
            // number_of must use as well so that the values agree with the format.
            plan.format = date_format(column.datetime_values());
            plan.unit = date_unit(column.datetime_values());
            return plan;
        }
        case Kind::Category:
            // The plan comes from the categories themselves, not the codes, so a category that no
            // row uses still counts towards the range or width.
            return plan_for(*column.category_data().categories);
        case Kind::Object:
            break;
    }
    // An int64 column gets here only through the break above, so it is known to be inexact without
    // a second scan.
    const bool exact = column.kind() != Kind::Int64 && !holds_inexact_integers(column);
    if (!exact) {
        plan.storage = Storage::Str;
        // The width is that of the longest cell as CellText renders it, the same rendering the row
        // loop writes later. Measuring any other form could make the declared width too small.
        CellText text(column);
        for (size_t i = 0; i < column.size(); ++i)
            plan.width = std::max(plan.width, text.text(i).size());
        return plan;
    }
    // Only object columns are left at this point, which is what makes objects() valid.
    const ObjectData& cells = column.objects();
    bool any_text = false, any_other = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells.is_text(i))
            any_text = true;
        else if (!cells.is_missing(i))
            any_other = true;
    }
    // One text cell makes the whole column text: 1, missing, 2.5 stays double, while "a", 1
    // becomes a string column with the 1 rendered as text. A column without rows is stored as text
    // of width 1.
    if (!any_text && (any_other || cells.size() > 0) && !cells.all_text()) return plan;  // numbers
    plan.storage = Storage::Str;
    CellText text(column);
    size_t width = 1;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Text cells are measured directly; numbers and missing cells are measured in their
        // rendered form, since that is what gets written.
        const size_t n = cells.is_text(i) ? cells.text(i).size() : text.text(i).size();
        width = std::max(width, n);
    }
    if (width > kMaxStrWidth) plan.storage = Storage::StrL;
    plan.width = width;
    return plan;
}

// The value of row i of a numeric plan, NaN when missing.
double number_of(const Column& column, const Plan& plan, size_t i) {
    // A negative code marks a missing cell and must be caught before it is used as an index.
    // Otherwise the value is looked up in the categories under the same plan, so date categories
    // keep the unit chosen for the column.
    if (column.kind() == Kind::Category) {
        const auto& d = column.category_data();
        return d.codes[i] < 0 ? kNaN
                              : number_of(*d.categories, plan, static_cast<size_t>(d.codes[i]));
    }
    if (column.kind() == Kind::Datetime) {
        // Days or milliseconds since 1960-01-01; Stata's date-times are whole milliseconds.
        const Datetimes& dates = column.datetime_values();
        const double x = date_number(dates.values[i], plan.unit, dates.resolution);
        // Rounds halves upwards, also before 1960: 2.5 becomes 3 and -1.5 becomes -1. NaN passes
        // through unchanged and is still recognised as missing by the caller.
        return plan.unit == DateUnit::Milliseconds ? std::floor(x + 0.5) : x;
    }
    if (column.kind() == Kind::Object) {
        const ObjectData& cells = column.objects();
        return cells.is_missing(i) ? kNaN : cells.float_value(i);
    }
    return column.number(i);
}

// 'a' to 'z' for the value ".a" to ".z" of a label of an extended missing value, else 0.
char missing_code_tag(const Cell& value) {
    // The text must be exactly two characters, a dot and a lower-case letter: ".b" gives 'b',
    // while ".", ".B" and ".ab" give 0.
    const std::string& t = value.text;
    if (value.tag != CellTag::Text || t.size() != 2 || t[0] != '.' || t[1] < 'a' || t[1] > 'z')
        return 0;
    return t[1];
}

// A missing value, written as .a to .z when it carries one of those letters.
readstat_error_t insert_missing(readstat_writer_t* w, readstat_variable_t* v, double x) {
    // x must be NaN here; a zero tag means that it carries no letter and becomes the plain missing
    // value.
    const char tag = missing_tag(x);
    return tag ? readstat_insert_tagged_missing_value(w, v, tag)
               : readstat_insert_missing_value(w, v);
}

// A present value in a byte, int, long or float variable.
readstat_error_t insert_number(readstat_writer_t* w, readstat_variable_t* v, Storage storage,
                               double x) {
    // The casts rely on the plan: whole_storage has checked the column's extremes against the
    // type, and x must not be NaN, because converting NaN or an out-of-range double to an integer
    // is undefined. The default branch serves long; doubles are inserted by the caller.
    switch (storage) {
        case Storage::Byte:
            return readstat_insert_int8_value(w, v, static_cast<int8_t>(x));
        case Storage::Int:
            return readstat_insert_int16_value(w, v, static_cast<int16_t>(x));
        case Storage::Float:
            return readstat_insert_float_value(w, v, static_cast<float>(x));
        default:
            return readstat_insert_int32_value(w, v, static_cast<int32_t>(x));
    }
}

// The context ReadStat hands back to write_bytes. It carries the file to write to and brings an
// error message back out, and must outlive the writing.
struct Output {
    AtomicFile* file;
    std::string failure;
};

ssize_t write_bytes(const void* data, size_t length, void* ctx) {
    // An exception must not travel through ReadStat's C code, so it stops here and its message is
    // kept for check to throw again.
    auto& out = *static_cast<Output*>(ctx);
    try {
        out.file->write(std::string_view(static_cast<const char*>(data), length));
        return static_cast<ssize_t>(length);
    } catch (const std::exception& e) {
        out.failure = e.what();
        return -1;
    }
}

// Lets a unique_ptr free the writer when one of the many checks below throws.
struct WriterDeleter {
    void operator()(readstat_writer_t* w) const { readstat_writer_free(w); }
};

void check(readstat_error_t error, const Output& out) {
    if (error == READSTAT_OK) return;
    // The stored message comes first because it gives the cause of a failed write, where
    // ReadStat's own code gives only a general error.
    if (!out.failure.empty()) throw UnexpectedError("OSError", out.failure);
    throw UnexpectedError("ReadstatError", readstat_error_message(error));
}

// The value labels of one variable that a .dta holds (whole numbers of the long range and
// the tags .a to .z), under the name of its label set: the session's own name for the set when
// it has one that Stata takes and no other set of that name differs, else the variable's name.
struct LabelSetChoice {
    std::string name;
    // Empty when nothing can be labelled; the caller then creates no set and ignores the name.
    std::vector<ValueLabel> entries;
};

// Spells a label's value for the note about left-out labels; nothing here reaches the file. A
// whole float loses its decimals, so 3000000000.0 reads 3000000000, and a text is quoted to tell
// "1" from 1.
std::string code_text(const Cell& value) {
    switch (value.tag) {
        case CellTag::Int:
            return std::to_string(value.int_value);
        case CellTag::Float: {
            const double v = value.float_value;
            // The limit keeps the cast to int64_t in range. NaN fails the first test and infinity
            // the second, so both go to python_repr.
            if (v == std::floor(v) && std::fabs(v) < 1e15)
                return std::to_string(static_cast<int64_t>(v));
            return text::python_repr(v);
        }
        case CellTag::Bool:
            return value.bool_value ? "1" : "0";
        case CellTag::Text:
            return "\"" + value.text + "\"";
        case CellTag::Missing:
            break;
    }
    return ".";
}

// Filters the labels first and names the set second, because whether a name is free depends on the
// entries that remain. A non-null unlabellable is the reason this column can have no labels, and
// goes into the note. The caller must record each set it writes in written, or later columns could
// take the same name for different labels.
LabelSetChoice label_set_for(const std::string& variable, const std::vector<ValueLabel>& all,
                             const char* unlabellable, const LabelSetNames& names,
                             const std::map<std::string, std::vector<ValueLabel>>& written,
                             std::vector<std::string>& notes) {
    LabelSetChoice choice;
    if (unlabellable) {
        notes.push_back("(value labels of " + variable + " left out: " + unlabellable + ")");
        return choice;
    }
    std::vector<std::string> left_out;
    for (const ValueLabel& entry : all) {
        int32_t key;
        // Only the verdict is used here; the caller works out the key again when it writes the
        // entry.
        if (whole_int32(entry.value, key) || missing_code_tag(entry.value))
            choice.entries.push_back(entry);
        else
            left_out.push_back(code_text(entry.value));
    }
    if (!left_out.empty()) {
        std::string codes;
        for (size_t i = 0; i < left_out.size(); ++i) codes += (i ? ", " : "") + left_out[i];
        notes.push_back("(value labels of " + variable + " for " + codes +
                        " left out: a Stata file labels whole numbers from -2,147,483,647 to "
                        "2,147,483,620)");
    }
    // A name already written is still usable when its entries are equal, including their order,
    // which lets several variables share one set.
    auto usable = [&](const std::string& name) {
        const auto same = written.find(name);
        return dta_name_problem(name).empty() &&
               (same == written.end() || same->second == choice.entries);
    };
    const auto own = names.find(variable);
    if (own != names.end() && usable(own->second)) {
        choice.name = own->second;
        return choice;
    }
    choice.name = variable;
    // If an earlier column has written different labels under the name "sex", the variable sex
    // gets "sex_2", and "sex_3" if that is taken too.
    for (int n = 2; !usable(choice.name); ++n) choice.name = variable + "_" + std::to_string(n);
    return choice;
}

// A Stata number is never infinite: the first infinite value is named by its column and row,
// with the file that is therefore not written.
void refuse_infinite_values(const Frame& frame, const std::string& path) {
    for (size_t c = 0; c < frame.ncols(); ++c) {
        const Column& column = frame.column(c);
        // Other kinds are skipped before number() is called on their cells.
        if (column.kind() != Kind::Float64 && column.kind() != Kind::Float32) continue;
        for (size_t r = 0; r < column.size(); ++r)
            if (std::isinf(column.number(r)))
                throw UnexpectedError("ValueError", "column " + frame.name(c) +
                                                        " holds an infinite value " +
                                                        "(observation " + std::to_string(r + 1) +
                                                        "), which a Stata file cannot hold; " +
                                                        path + " was not written");
    }
}

}  // namespace

// Works in a fixed order: checks, one plan per column, declaration of variables, label sets and
// long strings, then the rows, and last the commit. The plans, variables and other per-column
// vectors are all indexed by column number. Returns notes for the user on what was stored
// differently or left out; failures are thrown instead.
std::vector<std::string> write_dta(const Frame& frame, const std::string& path,
                                   const VariableLabels& variable_labels,
                                   const ValueLabels& value_labels,
                                   const LabelSetNames& label_set_names) {
    // Also keeps the row count within a 32-bit long for the cast when writing begins.
    if (frame.nrows() > static_cast<size_t>(INT32_MAX))
        throw UnexpectedError("ReadstatError", "too many observations for a Stata file");
    check_dta_names(frame, variable_labels, value_labels);
    refuse_infinite_values(frame, path);
    // Every column is planned before the first is declared, since the release depends on whether
    // any of them needs strL.
    std::vector<Plan> plans;
    std::vector<std::string> notes;
    for (size_t c = 0; c < frame.ncols(); ++c) {
        plans.push_back(plan_for(frame.column(c)));
        if (holds_inexact_integers(frame.column(c)))
            notes.push_back("(" + frame.name(c) +
                            " holds integers beyond 2^53, which a Stata number cannot hold "
                            "exactly; saved as text)");
    }

    // Opened only after the names, infinite values and plans have been dealt with, so those
    // refusals happen before the output is touched. The writer is declared after file and out, so
    // it is destroyed before the two objects its callback uses.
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
    check_strl_release(frame.ncols(), any_strl);
    const uint8_t release = any_strl ? 118 : 119;
    check(readstat_writer_set_file_format_version(w, release), out);

    std::vector<readstat_variable_t*> variables;
    // One reference per row for strL columns; the vector stays empty for the others.
    std::vector<std::vector<readstat_string_ref_t*>> refs(frame.ncols());
    // These two maps share their keys: the first finds the ReadStat set to attach again, the
    // second keeps its entries for label_set_for to compare.
    std::map<std::string, readstat_label_set_t*> label_sets;
    std::map<std::string, std::vector<ValueLabel>> written_sets;

    for (size_t c = 0; c < frame.ncols(); ++c) {
        const std::string& name = frame.name(c);
        const Plan& plan = plans[c];
        // Double is the fallback; at most one of the tests below replaces it. Only fixed-width
        // strings pass a width, the rest leave it at 0.
        readstat_type_t type = READSTAT_TYPE_DOUBLE;
        size_t width = 0;
        if (plan.storage == Storage::Byte) type = READSTAT_TYPE_INT8;
        if (plan.storage == Storage::Int) type = READSTAT_TYPE_INT16;
        if (plan.storage == Storage::Long) type = READSTAT_TYPE_INT32;
        if (plan.storage == Storage::Float) type = READSTAT_TYPE_FLOAT;
        if (plan.storage == Storage::Str) {
            type = READSTAT_TYPE_STRING;
            width = plan.width;
        }
        if (plan.storage == Storage::StrL) type = READSTAT_TYPE_STRING_REF;
        readstat_variable_t* v = readstat_add_variable(w, name.c_str(), type, width);
        auto label = variable_labels.find(name);
        if (label != variable_labels.end()) readstat_variable_set_label(v, label->second.c_str());
        if (!plan.format.empty()) readstat_variable_set_format(v, plan.format.c_str());
        auto labels = value_labels.find(name);
        if (labels != value_labels.end() && !labels->second.empty()) {
            const bool numeric = is_numeric_storage(plan.storage);
            // The storage is tested before the format, so a text column gets the reason about
            // numeric variables; a null reason means that labels are allowed.
            const LabelSetChoice choice =
                label_set_for(name, labels->second,
                              !numeric ? "a Stata file labels the values of numeric variables only"
                              : !plan.format.empty() ? "a Stata file labels no date variables"
                                                     : nullptr,
                              label_set_names, written_sets, notes);
            if (!choice.entries.empty()) {
                // A new name yields a null pointer to fill in through the reference. An existing
                // set can be attached as it is, because label_set_for returns a used name only
                // when the entries are equal.
                readstat_label_set_t*& set = label_sets[choice.name];
                if (!set) {
                    set = readstat_add_label_set(w, READSTAT_TYPE_INT32, choice.name.c_str());
                    for (const ValueLabel& entry : choice.entries) {
                        int32_t key;
                        // label_set_for kept only whole numbers and lettered missing values, so an
                        // entry that is not a whole number here has a letter.
                        if (whole_int32(entry.value, key))
                            readstat_label_int32_value(set, key, entry.label.c_str());
                        else
                            readstat_label_tagged_value(set, missing_code_tag(entry.value),
                                                        entry.label.c_str());
                    }
                    written_sets[choice.name] = choice.entries;
                }
                readstat_variable_set_label_set(v, set);
            }
        }
        // Long strings are registered before writing begins, in row order, so that row r can later
        // insert refs[c][r].
        if (plan.storage == Storage::StrL) {
            CellText text(frame.column(c));
            refs[c].reserve(frame.nrows());
            for (size_t r = 0; r < frame.nrows(); ++r)
                refs[c].push_back(readstat_add_string_ref(w, text.text(r).c_str()));
        }
        variables.push_back(v);
    }

    // The declarations above must be complete by now; from here on only rows are added.
    check(readstat_begin_writing_dta(w, &out, static_cast<long>(frame.nrows())), out);
    std::vector<std::unique_ptr<CellText>> texts(frame.ncols());
    // Numeric columns as doubles once, rather than cell by cell.
    std::vector<std::vector<double>> numbers(frame.ncols());
    // Dates, categories and objects that are stored as numbers leave numbers[c] empty, which sends
    // the row loop to number_of for each cell.
    for (size_t c = 0; c < frame.ncols(); ++c) {
        const Column& column = frame.column(c);
        if (plans[c].storage == Storage::Str) texts[c] = std::make_unique<CellText>(column);
        if (is_numeric_storage(plans[c].storage) && column.is_numeric())
            numbers[c] = column.to_doubles();
    }
    // One buffer is reused for all text cells to spare an allocation per cell; it must be cleared
    // each time because append adds to it.
    std::string cell;
    for (size_t r = 0; r < frame.nrows(); ++r) {
        check(readstat_begin_row(w), out);
        // Cells go in by the same column order in which the variables were declared.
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
                case Storage::Byte:
                case Storage::Int:
                case Storage::Long:
                case Storage::Float: {
                    const double x =
                        numbers[c].empty() ? number_of(column, plans[c], r) : numbers[c][r];
                    // Missing values are split off first, since insert_number cannot cast NaN to a
                    // whole-number type.
                    check(std::isnan(x) ? insert_missing(w, v, x)
                                        : insert_number(w, v, plans[c].storage, x),
                          out);
                    break;
                }
                // Besides plain doubles this takes dates, integers too large for long and object
                // columns of numbers.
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
    // Checked like every other step, so an error while the file is being finished prevents the
    // commit.
    check(readstat_end_writing(w), out);
    // Frees the writer while file and out still exist and before the commit, so nothing can write
    // through the callback afterwards. The commit comes last: any throw above skips it.
    writer.reset();
    file.commit();
    return notes;
}

}  // namespace quobel::io::stata_spss
