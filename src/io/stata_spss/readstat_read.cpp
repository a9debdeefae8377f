// The reader of .dta and .sav files: ReadStat's callbacks collect each variable's values,
// which are then made into columns by the variable's type and display format.
#include <readstat.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "frame/large_vector.h"
#include "frame/missing_tag.h"
#include "io/calendar.h"
#include "io/file_access.h"
#include "io/stata_spss/dta119_strl.h"
#include "io/stata_spss/dta_readers.h"
#include "io/stata_spss/moment_columns.h"
#include "io/stata_spss/stata_spss.h"

namespace quobel::io::stata_spss {

namespace {

enum class Flavour { Stata, Spss };

// One variable as it is filled value by value. Its type decides which vector is in use, texts or
// numbers, so type must be set before size() or is_text() is asked.
struct Variable {
    std::string name, label, format, label_set;
    readstat_type_t type = READSTAT_TYPE_DOUBLE;
    std::vector<double> numbers;  // NaN where missing
    std::vector<std::string> texts;
    // Stays empty until the first missing text, then runs parallel to texts with 1 for missing.
    std::vector<uint8_t> text_missing;
    bool any_missing = false;
    bool is_text() const {
        return type == READSTAT_TYPE_STRING || type == READSTAT_TYPE_STRING_REF;
    }
    size_t size() const { return is_text() ? texts.size() : numbers.size(); }
};

// The state the callbacks share through ctx. A callback that finds a contradiction writes failure
// and aborts; parse turns that into an exception once ReadStat has returned.
struct Collector {
    Flavour flavour;
    size_t reserve_limit = 0;  // never reserve more rows than the file has bytes
    int64_t row_count = -1;
    // The bytes a .dta file gives a value-label name, its end included (0 for .sav, whose
    // names ReadStat ends itself): the older releases hand the name over as it lies in the
    // file, and a name that fills its field has no end.
    size_t label_name_width = 0;
    std::vector<Variable> variables;
    // Tables by name. Variables hold just the name of their table, and the two are joined in
    // collected after the parse, so it does not matter which arrives first.
    std::map<std::string, std::vector<ValueLabel>> label_sets;
    std::string failure;  // set when a callback found the file inconsistent
};

int on_metadata(readstat_metadata_t* metadata, void* ctx) {
    auto& c = *static_cast<Collector*>(ctx);
    c.row_count = readstat_get_row_count(metadata);
    if (c.flavour == Flavour::Stata) {
        // Releases before 108 give names 9 bytes, those up to 117 give them 33, later ones 129.
        const int release = readstat_get_file_format_version(metadata);
        c.label_name_width = release < 108 ? 9 : release < 118 ? 33 : 129;
    }
    const int var_count = readstat_get_var_count(metadata);
    // The count comes from the file, so the reservation stops at 1,048,576 variables; a larger
    // count still works, as the vector grows.
    if (var_count > 0) c.variables.reserve(static_cast<size_t>(std::min(var_count, 1 << 20)));
    return READSTAT_HANDLER_OK;
}

// A value-label name read no further than its field: nothing when it has no end there.
std::optional<std::string> label_name(const Collector& c, const char* name) {
    // An absent name is an empty string, meaning no table, which callers must tell apart from
    // nullopt, meaning a name that overruns its field.
    if (!name) return std::string();
    if (c.label_name_width == 0) return std::string(name);
    // strnlen returns the width itself when it meets no NUL. With a width of 33, a name of 32
    // bytes passes and 33 bytes without an end are refused, without reading a 34th.
    const size_t length = ::strnlen(name, c.label_name_width);
    if (length == c.label_name_width) return std::nullopt;
    return std::string(name, length);
}

std::string no_end(const Collector& c, const std::string& whose) {
    return "the value-label name " + whose + " does not end within its " +
           std::to_string(c.label_name_width) + " bytes";
}

int on_variable(int index, readstat_variable_t* variable, const char* val_labels, void* ctx) {
    auto& c = *static_cast<Collector*>(ctx);
    // A variable's place in the vector must equal its index, because on_value finds it by that
    // index.
    if (index != static_cast<int>(c.variables.size())) {
        c.failure = "the variables of the file are out of order";
        return READSTAT_HANDLER_ABORT;
    }
    Variable v;
    const char* name = readstat_variable_get_name(variable);
    const char* label = readstat_variable_get_label(variable);
    const char* format = readstat_variable_get_format(variable);
    v.name = name ? name : "";
    v.label = label ? label : "";
    v.format = format ? format : "";
    const std::optional<std::string> set = label_name(c, val_labels);
    if (!set) {
        c.failure = no_end(c, "of " + v.name);
        return READSTAT_HANDLER_ABORT;
    }
    v.label_set = *set;
    v.type = readstat_variable_get_type(variable);
    // A file of 5,000 bytes claiming a billion rows reserves 5,000; an unknown or negative count
    // reserves none. Reserving affects speed alone, since on_value appends.
    const size_t rows =
        c.row_count > 0 ? std::min<size_t>(static_cast<size_t>(c.row_count), c.reserve_limit) : 0;
    if (v.is_text()) {
        v.texts.reserve(rows);
        prefer_huge_pages(v.texts.data(), rows * sizeof(std::string));
    } else {
        v.numbers = large_reserved<double>(rows);
    }
    c.variables.push_back(std::move(v));
    return READSTAT_HANDLER_OK;
}

int on_value(int obs_index, readstat_variable_t* variable, readstat_value_t value, void* ctx) {
    auto& c = *static_cast<Collector*>(ctx);
    const int index = readstat_variable_get_index(variable);
    if (index < 0 || static_cast<size_t>(index) >= c.variables.size()) {
        c.failure = "a value belongs to no variable";
        return READSTAT_HANDLER_ABORT;
    }
    Variable& v = c.variables[static_cast<size_t>(index)];
    // The values already held give the next row expected: with three stored, the observation must
    // be 3. This refuses gaps, repeats and reordering, so values can be appended without storing
    // row numbers.
    if (obs_index < 0 || static_cast<size_t>(obs_index) != v.size()) {
        c.failure = "the observations of the file are out of order";
        return READSTAT_HANDLER_ABORT;
    }
    const bool missing = readstat_value_is_missing(value, variable) != 0;
    if (v.is_text()) {
        const char* text = readstat_string_value(value);
        v.texts.emplace_back(missing || !text ? "" : text);
        if (missing) {
            // The new text is already in texts, hence the minus one. If the third text is the
            // first missing one, two zeros are filled in here and the push below makes the flags
            // 0, 0, 1.
            if (v.text_missing.empty()) v.text_missing.assign(v.texts.size() - 1, 0);
            v.any_missing = true;
        }
        if (!v.text_missing.empty()) v.text_missing.push_back(missing ? 1 : 0);
        return READSTAT_HANDLER_OK;
    }
    if (missing) {
        // A tagged missing value keeps its letter inside the NaN, for make_column to find later
        // with missing_tag; others become the plain NaN.
        v.numbers.push_back(readstat_value_is_tagged_missing(value)
                                ? tagged_missing(readstat_value_tag(value))
                                : kNaN);
        v.any_missing = true;
    } else {
        // ReadStat widens the integer and float types to double, which holds each of them exactly,
        // so make_column can narrow them back without loss.
        v.numbers.push_back(readstat_double_value(value));
    }
    return READSTAT_HANDLER_OK;
}

int on_value_label(const char* set_name, readstat_value_t value, const char* label, void* ctx) {
    auto& c = *static_cast<Collector*>(ctx);
    const std::optional<std::string> name = label_name(c, set_name);
    if (!name) {
        c.failure = no_end(c, "of a table of value labels");
        return READSTAT_HANDLER_ABORT;
    }
    ValueLabel entry;
    entry.label = label ? label : "";
    // The tag is tested first, since a tagged value also has a numeric type and would otherwise be
    // stored as a number. Tag a becomes the text ".a".
    if (readstat_value_is_tagged_missing(value)) {
        entry.value = Cell::of_text(std::string(".") + readstat_value_tag(value));
    } else if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
        const char* text = readstat_string_value(value);
        entry.value = Cell::of_text(text ? text : "");
    } else if (c.flavour == Flavour::Stata) {
        entry.value = Cell::of_int(readstat_int32_value(value));
    } else {
        entry.value = Cell::of_float(readstat_double_value(value));
    }
    c.label_sets[*name].push_back(std::move(entry));
    return READSTAT_HANDLER_OK;
}

// May empty v by moving its data out, so it runs once per variable and after the lengths have been
// compared. Dates are settled before widths: a Stata integer with format %td becomes a date-time
// column, not an integer one.
Column make_column(Variable& v, Flavour flavour, std::vector<std::string>& notes) {
    if (v.is_text()) {
        if (v.text_missing.empty()) return Column(std::move(v.texts));
        ObjectData data;
        data.reserve(v.texts.size());
        for (size_t i = 0; i < v.texts.size(); ++i) {
            if (v.text_missing[i])
                data.push_missing();
            else
                data.push_text(std::move(v.texts[i]));
        }
        return Column(std::move(data));
    }
    const MomentScale scale =
        flavour == Flavour::Stata ? stata_moment(v.format) : spss_moment(v.format);
    if (scale.moment != Moment::None)
        return moment_column(v.numbers, scale, v.name,
                             kept_format(scale, flavour == Flavour::Stata ? v.format : ""), notes);
    // Stata's byte, int, long and float keep their width: whole numbers without missing values,
    // floats unless a missing value is .a to .z (whose letter only a double keeps).
    if (flavour == Flavour::Stata) {
        auto narrowed = [&](auto zero) {
            using T = decltype(zero);
            return Column(std::vector<T>(v.numbers.begin(), v.numbers.end()));
        };
        // The missing test guards the cast, as NaN has no integer value. An int8 variable with a
        // gap therefore falls through and stays double.
        if (!v.any_missing && v.type == READSTAT_TYPE_INT8) return narrowed(int8_t{});
        if (!v.any_missing && v.type == READSTAT_TYPE_INT16) return narrowed(int16_t{});
        if (!v.any_missing && v.type == READSTAT_TYPE_INT32) return narrowed(int32_t{});
        // A plain NaN survives the cast to float, so missing values without a letter do not
        // prevent narrowing.
        if (v.type == READSTAT_TYPE_FLOAT &&
            std::none_of(v.numbers.begin(), v.numbers.end(),
                         [](double x) { return missing_tag(x) != 0; }))
            return narrowed(float{});
    }
    return Column(std::move(v.numbers));
}

// A file held in memory, read by ReadStat through its input handlers.
struct MemoryFile {
    std::string bytes;
    // Never beyond bytes.size(): memory_seek refuses such a target and memory_read advances by
    // what it copied. The subtraction in memory_read relies on this so as not to wrap around.
    size_t pos = 0;
};

int memory_open(const char*, void*) {
    return 0;
}
int memory_close(void*) {
    return 0;
}

readstat_off_t memory_seek(readstat_off_t offset, readstat_io_flags_t whence, void* ctx) {
    auto& m = *static_cast<MemoryFile*>(ctx);
    // An offset from the start keeps base at 0. For 100 bytes, -10 from the end gives 90; exactly
    // 100 is allowed and reads nothing; 101 returns -1 and leaves pos where it was.
    readstat_off_t base = 0;
    if (whence == READSTAT_SEEK_CUR) base = static_cast<readstat_off_t>(m.pos);
    if (whence == READSTAT_SEEK_END) base = static_cast<readstat_off_t>(m.bytes.size());
    const readstat_off_t target = base + offset;
    if (target < 0 || target > static_cast<readstat_off_t>(m.bytes.size())) return -1;
    m.pos = static_cast<size_t>(target);
    return target;
}

ssize_t memory_read(void* buffer, size_t nbyte, void* ctx) {
    auto& m = *static_cast<MemoryFile*>(ctx);
    const size_t n = std::min(nbyte, m.bytes.size() - m.pos);
    // ReadStat asks for nothing into no buffer (an empty text); memcpy may not be given one.
    if (n > 0) std::memcpy(buffer, m.bytes.data() + m.pos, n);
    m.pos += n;
    return static_cast<ssize_t>(n);
}

readstat_error_t memory_update(long, readstat_progress_handler, void*, void*) {
    return READSTAT_OK;
}

// A file read through a buffer of its own: ReadStat asks for a row at a time, which would
// otherwise be a system call each.
struct BufferedFile {
    // -1 means nothing is open. buffered_close sets it back, so the destructor closes the
    // descriptor just when ReadStat has not.
    int fd = -1;
    std::vector<char> buffer = std::vector<char>(size_t{1} << 20);
    int64_t buffer_offset = 0;  // the file offset of buffer[0]
    // The buffer is valid for file offsets from buffer_offset up to, not including, buffer_offset
    // + filled.
    size_t filled = 0;
    int64_t pos = 0;
    ~BufferedFile() {
        if (fd >= 0) ::close(fd);
    }
};

int buffered_open(const char* path, void* ctx) {
    auto& f = *static_cast<BufferedFile*>(ctx);
    f.fd = ::open(path, O_RDONLY | O_CLOEXEC);
    return f.fd < 0 ? -1 : 0;
}

int buffered_close(void* ctx) {
    auto& f = *static_cast<BufferedFile*>(ctx);
    const int result = f.fd >= 0 ? ::close(f.fd) : 0;
    f.fd = -1;
    return result;
}

readstat_off_t buffered_seek(readstat_off_t offset, readstat_io_flags_t whence, void* ctx) {
    auto& f = *static_cast<BufferedFile*>(ctx);
    int64_t base = 0;
    if (whence == READSTAT_SEEK_CUR) base = f.pos;
    if (whence == READSTAT_SEEK_END) {
        struct stat info {};
        if (::fstat(f.fd, &info) != 0) return -1;
        base = info.st_size;
    }
    // Only pos moves; the buffer is kept, so a jump within it costs no read. A target past the end
    // is accepted, and the next read there returns 0 bytes.
    const int64_t target = base + offset;
    if (target < 0) return -1;
    f.pos = target;
    return target;
}

ssize_t buffered_read(void* out, size_t nbyte, void* ctx) {
    auto& f = *static_cast<BufferedFile*>(ctx);
    size_t done = 0;
    while (done < nbyte) {
        // Refills when pos lies outside the buffer, before or after it. With the first 1,048,576
        // bytes loaded and pos at 1,048,570, a request for 10 copies 6, loads the next block and
        // copies 4.
        if (f.pos < f.buffer_offset || f.pos >= f.buffer_offset + static_cast<int64_t>(f.filled)) {
            ssize_t n;
            do {
                n = ::pread(f.fd, f.buffer.data(), f.buffer.size(), f.pos);
            } while (n < 0 && errno == EINTR);
            if (n < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
            f.buffer_offset = f.pos;
            f.filled = static_cast<size_t>(n);
            if (n == 0) break;
        }
        const size_t at = static_cast<size_t>(f.pos - f.buffer_offset);
        const size_t n = std::min(nbyte - done, f.filled - at);
        std::memcpy(static_cast<char*>(out) + done, f.buffer.data() + at, n);
        done += n;
        f.pos += static_cast<int64_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// A release-119 file with strL variables, rewritten so that ReadStat finds their texts.
std::optional<MemoryFile> patched_release_119(const std::string& path) {
    std::string head(64, '\0');
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return std::nullopt;
        head.resize(std::fread(head.data(), 1, head.size(), f));
        std::fclose(f);
    }
    // The first 64 bytes settle the release, so other files are not loaded whole. Nothing
    // returned, even for a file that cannot be opened, means the ordinary buffered read goes ahead
    // and reports its own errors.
    if (!is_release_119(head)) return std::nullopt;
    auto patched = strl_refs_as_118(read_whole_file(path));
    if (!patched) return std::nullopt;
    return MemoryFile{std::move(*patched), 0};
}

// ReadStat's parse of a file through the collector, read from memory when `memory` holds it.
void parse(const std::string& path, Collector& collector, MemoryFile* memory) {
    readstat_parser_t* parser = readstat_parser_init();
    readstat_set_metadata_handler(parser, on_metadata);
    readstat_set_variable_handler(parser, on_variable);
    readstat_set_value_handler(parser, on_value);
    readstat_set_value_label_handler(parser, on_value_label);
    BufferedFile buffered;
    if (!memory) {
        readstat_set_open_handler(parser, buffered_open);
        readstat_set_close_handler(parser, buffered_close);
        readstat_set_seek_handler(parser, buffered_seek);
        readstat_set_read_handler(parser, buffered_read);
        readstat_set_update_handler(parser, memory_update);
        readstat_set_io_ctx(parser, &buffered);
    } else {
        readstat_set_open_handler(parser, memory_open);
        readstat_set_close_handler(parser, memory_close);
        readstat_set_seek_handler(parser, memory_seek);
        readstat_set_read_handler(parser, memory_read);
        readstat_set_update_handler(parser, memory_update);
        readstat_set_io_ctx(parser, memory);
    }
    readstat_error_t error = collector.flavour == Flavour::Stata
                                 ? readstat_parse_dta(parser, path.c_str(), &collector)
                                 : readstat_parse_sav(parser, path.c_str(), &collector);
    readstat_parser_free(parser);
    // Tested before error, because an abort also makes ReadStat return an error, whose message
    // would not say what was inconsistent.
    if (!collector.failure.empty())
        throw UnexpectedError("ReadstatError", "damaged file: " + collector.failure);
    if (error != READSTAT_OK) throw UnexpectedError("ReadstatError", readstat_error_message(error));
}

// The collected variables as a frame with its labels.
DataFile collected(Collector& collector) {
    DataFile result;
    size_t rows = collector.variables.empty() ? 0 : collector.variables.front().size();
    // Without variables there is nothing to count, so the file's own row count is used, held to
    // the limit.
    if (collector.variables.empty() && collector.row_count > 0)
        rows = std::min<size_t>(static_cast<size_t>(collector.row_count), collector.reserve_limit);
    // A file that breaks off within a row can leave the first variables one value longer than the
    // rest.
    for (const Variable& v : collector.variables)
        if (v.size() != rows)
            throw UnexpectedError("ReadstatError",
                                  "damaged file: the variables have different lengths");
    result.frame = Frame(rows);
    for (Variable& v : collector.variables) {
        if (result.frame.has(v.name))
            throw UnexpectedError("ReadstatError",
                                  "damaged file: the variable " + v.name + " appears twice");
        if (!v.label.empty()) result.variable_labels[v.name] = v.label;
        if (!v.label_set.empty()) {
            // A table name without a table is passed over, leaving the variable unlabelled. The
            // table is copied, not moved, as several variables may share it.
            auto set = collector.label_sets.find(v.label_set);
            if (set != collector.label_sets.end()) result.value_labels[v.name] = set->second;
        }
        result.frame.set(v.name, make_column(v, collector.flavour, result.notes));
    }
    return result;
}

DataFile read_with(const std::string& path, Flavour flavour) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw os_error(errno, path);
    // Opening a directory for reading can succeed, with the failure coming at the first read, so
    // it is refused here with the fitting error.
    if (S_ISDIR(info.st_mode)) throw os_error(EISDIR, path);
    Collector collector;
    collector.flavour = flavour;
    collector.reserve_limit = static_cast<size_t>(info.st_size);
    std::optional<MemoryFile> memory;
    if (flavour == Flavour::Stata) memory = patched_release_119(path);
    parse(path, collector, memory ? &*memory : nullptr);
    return collected(collector);
}

DataFile read_bytes_with(std::string_view bytes, Flavour flavour) {
    Collector collector;
    collector.flavour = flavour;
    collector.reserve_limit = bytes.size();
    // ReadStat's handlers work on a copy owned here, and the empty path given to parse is ignored
    // by memory_open.
    MemoryFile memory{std::string(bytes), 0};
    parse("", collector, &memory);
    return collected(collector);
}

}  // namespace

DataFile read_dta_with_readstat(const std::string& path) {
    return read_with(path, Flavour::Stata);
}
DataFile read_sav(const std::string& path) {
    return read_with(path, Flavour::Spss);
}
DataFile read_dta_with_readstat_bytes(std::string_view bytes) {
    return read_bytes_with(bytes, Flavour::Stata);
}
DataFile read_sav_bytes(std::string_view bytes) {
    return read_bytes_with(bytes, Flavour::Spss);
}

}  // namespace quobel::io::stata_spss
