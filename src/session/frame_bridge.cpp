#include "session/frame_bridge.h"

#include <pybind11/numpy.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/errors.h"
#include "frame/date_numbers.h"
#include "frame/promote.h"
#include "session/frame_fingerprint.h"
#include "session/python_interpreter.h"

namespace quobel::python {

namespace {

using namespace pybind11::literals;

constexpr const char* kLeftAsItWas = "\nThe data Stata commands see has been left as it was.";

[[noreturn]] void refuse(const std::string& reason) {
    throw PythonError(reason + kLeftAsItWas);
}

// ----- Frame to pandas

template <class T>
py::array numbers_array(const std::vector<T>& values) {
    return py::array_t<T>(static_cast<py::ssize_t>(values.size()), values.data());
}

py::array bools_array(const std::vector<uint8_t>& values) {
    return py::array(py::dtype("bool"), std::vector<py::ssize_t>{py::ssize_t(values.size())},
                     values.data());
}

// A new reference to the Python value of one object cell.
PyObject* cell_object(const ObjectData& cells, size_t i) {
    switch (cells.tag(i)) {
        case CellTag::Text:
            return to_python_text(cells.text(i)).release().ptr();
        case CellTag::Missing:
            return Py_NewRef(Py_None);
        case CellTag::Int:
            return PyLong_FromLongLong(cells.int_value(i));
        case CellTag::Float:
            return PyFloat_FromDouble(cells.float_value(i));
        case CellTag::Bool:
            return PyBool_FromLong(cells.bool_value(i) ? 1 : 0);
    }
    return Py_NewRef(Py_None);
}

bool is_ascii(std::string_view text) {
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

// The str objects of a text column: ASCII texts are copied straight into new compact strings,
// and a text met again shortly after is the same (immutable) object, as a small cache of
// recent texts finds it. Other texts are decoded as UTF-8.
class TextObjects {
  public:
    TextObjects() : slots_(kSlots) {}
    ~TextObjects() {
        for (const Slot& slot : slots_) Py_XDECREF(slot.object);
    }
    TextObjects(const TextObjects&) = delete;
    TextObjects& operator=(const TextObjects&) = delete;

    // A new reference.
    PyObject* get(const std::string& text) {
        if (text.size() > kCachedLength || !is_ascii(text))
            return to_python_text(text).release().ptr();
        const uint64_t h = std::hash<std::string_view>{}(text);
        Slot& slot = slots_[h & (kSlots - 1)];
        if (slot.object && slot.hash == h &&
            static_cast<size_t>(PyUnicode_GET_LENGTH(slot.object)) == text.size() &&
            std::memcmp(PyUnicode_DATA(slot.object), text.data(), text.size()) == 0)
            return Py_NewRef(slot.object);
        PyObject* made = PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 127);
        if (!made) throw py::error_already_set();
        std::memcpy(PyUnicode_DATA(made), text.data(), text.size());
        Py_XSETREF(slot.object, Py_NewRef(made));
        slot.hash = h;
        return made;
    }

  private:
    static constexpr size_t kSlots = 4096;
    static constexpr size_t kCachedLength = 64;
    struct Slot {
        PyObject* object = nullptr;
        uint64_t hash = 0;
    };
    std::vector<Slot> slots_;
};

py::array objects_array(const Host& host, const ObjectData& cells) {
    py::array out = host.numpy.attr("empty")(cells.size(), "dtype"_a = "O");
    auto** slots = static_cast<PyObject**>(out.mutable_data());
    TextObjects texts;
    for (size_t i = 0; i < cells.size(); ++i) {
        PyObject* value = cells.is_text(i) ? texts.get(cells.text(i)) : cell_object(cells, i);
        if (!value) throw py::error_already_set();
        Py_SETREF(slots[i], value);
    }
    return out;
}

// The unit make_datetimes is given: "ns" for the data library's own kind; for a column beyond
// its range "D" when the column holds dates (whole days), else "us".
const char* datetime_unit(const Datetimes& dates) {
    if (dates.resolution == TimeResolution::Nanoseconds) return "ns";
    if (date_unit(dates) != DateUnit::Days) return "us";
    for (int64_t v : dates.values)
        if (v != kNaT && v % 86'400'000'000 != 0) return "us";
    return "D";
}

py::object column_object(const Host& host, const Column& column) {
    return column.visit([&host](const auto& data) -> py::object {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, Bools>) {
            return bools_array(data.values);
        } else if constexpr (std::is_same_v<T, ObjectData>) {
            return objects_array(host, data);
        } else if constexpr (std::is_same_v<T, Datetimes>) {
            return host.make_datetimes(numbers_array(data.values), datetime_unit(data));
        } else if constexpr (std::is_same_v<T, CategoryData>) {
            return host.make_category(numbers_array(data.codes),
                                      column_object(host, *data.categories), data.ordered);
        } else {
            return numbers_array(data);
        }
    });
}

// ----- pandas to Frame

template <class T>
std::vector<T> copy_numbers(const py::handle& values) {
    py::array array = py::reinterpret_borrow<py::array>(values);
    std::vector<T> out(static_cast<size_t>(array.size()));
    if (!out.empty()) std::memcpy(out.data(), array.data(), out.size() * sizeof(T));
    return out;
}

std::string text_of(const py::handle& value) {
    std::optional<std::string> text = from_python_text(value.ptr());
    return text ? *text : std::string(py::str(py::repr(value)));
}

std::string type_name(const py::handle& value) {
    return text_of(py::type::handle_of(value).attr("__name__"));
}

void push_whole_number(ObjectData& cells, const std::string& column, PyObject* number) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number, &overflow);
    if (value == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (overflow)
        refuse("column " + column + " holds the whole number " +
               text_of(py::repr(py::handle(number))) + ", which the dataset cannot hold.");
    cells.push_int(value);
}

// A cell that is not one of Python's own str, None, float, bool or int: numpy's scalars are
// taken as the numbers they are; anything else is refused.
void push_other_cell(const Host& host, ObjectData& cells, const std::string& column,
                     const py::handle& value) {
    if (py::isinstance(value, host.numpy.attr("bool_"))) {
        cells.push_bool(value.cast<bool>());
    } else if (py::isinstance(value, host.numpy.attr("integer"))) {
        py::int_ whole(py::reinterpret_borrow<py::object>(value));
        push_whole_number(cells, column, whole.ptr());
    } else if (py::isinstance(value, host.numpy.attr("floating"))) {
        cells.push_float(py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>());
    } else if (value.is(host.pandas.attr("NA")) || value.is(host.pandas.attr("NaT"))) {
        cells.push_missing();  // pandas' own missing values, as in an object column of a nullable
                               // kind
    } else if (py::isinstance(value, py::module_::import("datetime").attr("date")) &&
               !py::isinstance(value, py::module_::import("datetime").attr("datetime"))) {
        // A date among other values: its text, as the column cannot be one of date-times.
        cells.push_text(text_of(py::str(value)));
    } else {
        refuse("column " + column + " holds a value of type " + type_name(value) +
               ", which the dataset cannot hold.");
    }
}

ObjectData objects_from(const Host& host, const std::string& column, const py::handle& values) {
    py::array array = py::reinterpret_borrow<py::array>(values);
    const auto n = static_cast<size_t>(array.size());
    PyObject* const* slots = static_cast<PyObject* const*>(array.data());
    ObjectData cells;
    cells.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        PyObject* value = slots[i];
        if (PyUnicode_Check(value) && PyUnicode_IS_COMPACT_ASCII(value)) {  // the common case
            cells.push_text(std::string(static_cast<const char*>(PyUnicode_DATA(value)),
                                        static_cast<size_t>(PyUnicode_GET_LENGTH(value))));
        } else if (PyUnicode_Check(value)) {
            std::optional<std::string> text = from_python_text(value);
            if (!text)
                refuse("column " + column +
                       " holds a text with a lone surrogate character, which the dataset "
                       "cannot hold.");
            cells.push_text(std::move(*text));
        } else if (value == Py_None) {
            cells.push_missing();
        } else if (PyFloat_Check(value)) {
            cells.push_float(PyFloat_AS_DOUBLE(value));
        } else if (PyBool_Check(value)) {
            cells.push_bool(value == Py_True);
        } else if (PyLong_Check(value)) {
            push_whole_number(cells, column, value);
        } else {
            push_other_cell(host, cells, column, py::handle(value));
        }
    }
    return cells;
}

// One column from the parts the helper's frame_parts gives: (type name, values, categories'
// parts, ordered).
Column column_from(const Host& host, const std::string& column, const py::tuple& parts) {
    const std::string kind = parts[0].cast<std::string>();
    const py::handle values = parts[1];
    if (kind == "bool") return Column::bools(copy_numbers<uint8_t>(values));
    if (kind == "int8") return Column(copy_numbers<int8_t>(values));
    if (kind == "int16") return Column(copy_numbers<int16_t>(values));
    if (kind == "int32") return Column(copy_numbers<int32_t>(values));
    if (kind == "int64") return Column(copy_numbers<int64_t>(values));
    if (kind == "float32") return Column(copy_numbers<float>(values));
    if (kind == "float64") return Column(copy_numbers<double>(values));
    if (kind == "datetime64[ns]") return Column::datetimes(copy_numbers<int64_t>(values));
    if (kind == "datetime64[us]")
        return Column::datetimes(copy_numbers<int64_t>(values), {}, TimeResolution::Microseconds);
    if (kind == "object") return Column(objects_from(host, column, values));
    // category
    Column categories = column_from(host, column, py::reinterpret_borrow<py::tuple>(parts[2]));
    return Column::category(copy_numbers<int32_t>(values), std::move(categories),
                            parts[3].cast<bool>());
}

std::string name_text(const py::handle& name) {
    std::optional<std::string> text = from_python_text(name.ptr());
    if (!text)
        refuse("the column name " + text_of(py::repr(name)) +
               " holds a lone surrogate character, and column names have to be valid text.");
    return *text;
}

}  // namespace

namespace {

// Columns that cross as object arrays: texts (and mixed cells), and date-times beyond the
// nanoseconds' range (as datetime.date or datetime.datetime objects).
bool crosses_as_objects(const Column& column) {
    return column.kind() == Kind::Object ||
           (column.kind() == Kind::Datetime &&
            column.datetime_values().resolution == TimeResolution::Microseconds);
}

// The DataFrame of the frame; with `reuse`, text columns found in `crossed` by their digest
// cross as the arrays found, and `crossed` becomes this frame's text columns.
py::object frame_object(const Host& host, const Frame& frame, CrossedTexts& crossed,
                        const std::vector<uint64_t>* digests) {
    const bool reuse = digests != nullptr;
    py::list names;
    py::list columns;
    CrossedTexts now;
    for (size_t i = 0; i < frame.ncols(); ++i) {
        names.append(to_python_text(frame.name(i)));
        const Column& column = frame.column(i);
        if (!reuse || !crosses_as_objects(column)) {
            columns.append(column_object(host, column));
            continue;
        }
        const uint64_t digest = digests->at(i);
        auto found = crossed.arrays.find(digest);
        py::object array =
            found != crossed.arrays.end() ? found->second : column_object(host, column);
        columns.append(array);
        now.columns.emplace(frame.name(i), array);
        now.arrays.emplace(digest, std::move(array));
    }
    py::dict attributes;
    for (const auto& [key, value] : frame.attrs)
        attributes[to_python_text(key)] = to_python_text(value);
    py::object out = host.make_frame(names, columns, frame.nrows(), attributes);
    if (reuse) crossed = std::move(now);
    return out;
}

}  // namespace

py::object to_pandas(const Frame& frame) {
    const Host& host = python_host();
    CrossedTexts none;
    return frame_object(host, frame, none, nullptr);
}

py::object to_pandas(const Frame& frame, CrossedTexts& crossed,
                     const std::vector<uint64_t>& digests) {
    return frame_object(python_host(), frame, crossed, &digests);
}

namespace {

// Whether `values` (an object array that came back) holds the very cell objects of `crossed`.
bool same_cells(const py::handle& values, const py::object& crossed) {
    py::array back = py::reinterpret_borrow<py::array>(values);
    py::array kept = py::reinterpret_borrow<py::array>(crossed);
    // An array the DataFrame shares with ours could have been changed in place, ours with it.
    if (back.size() != kept.size() || back.data() == kept.data()) return false;
    return std::memcmp(back.data(), kept.data(),
                       static_cast<size_t>(back.size()) * sizeof(PyObject*)) == 0;
}

// Whether `values` (a numpy array of numbers that came back) holds the very bytes of `stored`.
template <class T>
bool same_bytes(const py::handle& values, const std::vector<T>& stored) {
    py::array back = py::reinterpret_borrow<py::array>(values);
    if (static_cast<size_t>(back.size()) != stored.size() ||
        static_cast<size_t>(back.itemsize()) != sizeof(T))
        return false;
    return stored.empty() || std::memcmp(back.data(), stored.data(), stored.size() * sizeof(T)) == 0;
}

// Whether a column that came back as `parts` (frame_parts' five) is `column` untouched: an
// object column (or one of date-times that crossed as objects) holding the very cells it
// crossed with, or numbers, true/false, date-times or category codes of the same type and the
// same bytes (categories of the same values).
bool untouched(const Host& host, const std::string& name, const py::tuple& parts,
               const Column& column, const CrossedTexts& crossed) {
    const std::string kind = parts[0].cast<std::string>();
    if (crosses_as_objects(column)) {
        if (parts[4].is_none()) return false;
        const auto found = crossed.columns.find(name);
        return found != crossed.columns.end() && same_cells(parts[4], found->second);
    }
    return column.visit([&](const auto& d) -> bool {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, Bools>) {
            return kind == "bool" && same_bytes(parts[1], d.values);
        } else if constexpr (std::is_same_v<T, Datetimes>) {
            return kind == "datetime64[ns]" && same_bytes(parts[1], d.values);
        } else if constexpr (std::is_same_v<T, CategoryData>) {
            if (kind != "category" || parts[3].cast<bool>() != d.ordered ||
                !same_bytes(parts[1], d.codes))
                return false;
            const Column categories =
                column_from(host, name, py::reinterpret_borrow<py::tuple>(parts[2]));
            const Column& ours = *d.categories;
            if (categories.size() != ours.size()) return false;
            for (size_t i = 0; i < ours.size(); ++i)
                if (!same_value(categories.cell(i), ours.cell(i))) return false;
            return true;
        } else if constexpr (std::is_same_v<T, ObjectData>) {
            return false;  // crosses as objects, above
        } else {
            return kind == kind_name(column.kind()) && same_bytes(parts[1], d);
        }
    });
}

Frame read_frame(const py::handle& frame, const Frame* dataset, CrossedTexts* crossed) {
    const Host& host = python_host();
    py::tuple parts = host.frame_parts(frame);
    const std::string status = parts[0].cast<std::string>();
    if (status == "name")
        refuse("the column name " + text_of(parts[1]) + " is of type " + text_of(parts[2]) +
               ", and column names have to be texts.");
    if (status == "twice")
        refuse("the column name " + name_text(parts[1]) +
               " is used twice, and column names have to be unique.");
    if (status == "type")
        refuse("column " + name_text(parts[1]) + " is of type " + text_of(parts[2]) +
               ", which the dataset cannot hold.");

    py::list names = parts[1];
    py::list columns = parts[2];
    const auto nrows = parts[3].cast<size_t>();
    // The names as texts; a name that is not valid text is refused below, in its turn.
    std::vector<std::string> column_names;
    for (const py::handle name : names) {
        std::optional<std::string> text = from_python_text(name.ptr());
        column_names.push_back(text ? *text : std::string());
    }

    // The dataset's columns that came back untouched, by name: they stay exactly as they were
    // (kind, format and values), shared rather than read again.
    std::unordered_map<std::string, size_t> unchanged;
    if (dataset && dataset->nrows() == nrows) {
        for (size_t i = 0; i < column_names.size(); ++i) {
            if (!from_python_text(names[i].ptr())) {
                unchanged.clear();
                break;
            }
            const std::optional<size_t> index = dataset->find(column_names[i]);
            if (index && !unchanged.count(column_names[i]) &&
                untouched(host, column_names[i], columns[i].cast<py::tuple>(),
                          dataset->column(*index), *crossed))
                unchanged.emplace(column_names[i], *index);
        }
    }

    // Starting from the dataset (its columns shared), when some of its columns stay.
    Frame result(nrows);
    if (!unchanged.empty()) {
        result = *dataset;
        std::vector<std::string> replaced;
        for (const std::string& name : dataset->names())
            if (!unchanged.count(name)) replaced.push_back(name);
        result.drop(replaced);
        result.attrs.clear();
    }
    CrossedTexts now;
    if (crossed) now.arrays = crossed->arrays;
    for (size_t i = 0; i < column_names.size(); ++i) {
        const std::string name = name_text(names[i]);
        const py::tuple column = columns[i].cast<py::tuple>();
        if (unchanged.count(name)) {
            if (const auto found = crossed->columns.find(name); found != crossed->columns.end())
                now.columns.emplace(name, found->second);
            continue;
        }
        Column back = column_from(host, name, column);
        if (dataset)
            if (const std::optional<size_t> was = dataset->find(name))
                if (std::optional<Column> kept = in_kind_of(dataset->column(*was), back))
                    back = std::move(*kept);
        result.set(name, std::move(back));
        if (crossed && column[0].cast<std::string>() == "object")  // our own copy of the cells
            now.columns.emplace(name, host.numpy.attr("array")(column[1], "copy"_a = true));
    }
    if (!unchanged.empty()) result.reorder(column_names);
    for (const auto& [key, value] : parts[4].cast<py::dict>()) {
        std::optional<std::string> key_text = from_python_text(key.ptr());
        std::optional<std::string> value_text = from_python_text(value.ptr());
        if (key_text && value_text) result.attrs[*key_text] = *value_text;
    }
    if (crossed) *crossed = std::move(now);
    return result;
}

}  // namespace

Frame from_pandas(const py::handle& frame) {
    return read_frame(frame, nullptr, nullptr);
}

Frame from_pandas(const py::handle& frame, const Frame& dataset, CrossedTexts& crossed) {
    return read_frame(frame, &dataset, &crossed);
}

}  // namespace quobel::python
