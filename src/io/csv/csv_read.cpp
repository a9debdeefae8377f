#include "io/csv/csv_read.h"
#include "io/compressed_file.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include "core/errors.h"
#include "frame/large_vector.h"
#include "io/field_values.h"
#include "io/file_access.h"
#include "io/header_names.h"
#include "io/unicode_text.h"

namespace quobel::io::csv {

namespace {

[[noreturn]] void parser_error(const std::string& detail) {
    throw UnexpectedError("ParserError", "Error tokenizing data. C error: " + detail);
}

// The fields of the file, column by column, as views into the file's bytes or into texts
// rebuilt from quoted fields.
class Tokenizer {
  public:
    Tokenizer(std::string_view text, const Separator& separator)
        : s_(text), sep_(separator.text), whitespace_(separator.whitespace) {
        if (!whitespace_ && sep_.empty()) sep_ = ",";
        // A table may not hold many more cells than the file has bytes, so that a short file
        // cannot ask for an enormous table by padding short lines.
        cell_limit_ = size_t{10'000'000} + 8 * text.size();
    }

    void run() {
        read_header();
        read_rows();
    }

    // The first record that is not a blank line names the columns.
    void read_header() {
        while (pos_ < s_.size()) {
            if (skip_blank_line()) continue;
            read_record(header_);
            start_rows(header_.size());
            return;
        }
        throw UnexpectedError("EmptyDataError", "No columns to parse from file");
    }

    // Rows of `width` fields from here on (for a piece of a file whose header is known).
    void start_rows(size_t width) {
        width_ = width;
        columns_.resize(width);
    }

    void read_rows() {
        std::vector<std::string_view> row;
        while (pos_ < s_.size()) {
            if (skip_blank_line()) continue;
            const size_t record_line = line_;
            row.clear();
            read_record(row);
            add_row(row, record_line);
        }
    }

    size_t position() const { return pos_; }
    void reserve_rows(size_t rows) {
        for (auto& column : columns_) {
            column.reserve(rows);
            prefer_huge_pages(column.data(), rows * sizeof(std::string_view));
        }
    }

    std::vector<std::string_view> header_;
    std::vector<std::vector<std::string_view>> columns_;
    size_t nrows_ = 0;

  private:
    bool is_blank_char(char c) const {
        if (c != ' ' && c != '\t') return false;
        if (whitespace_) return true;
        return !(sep_.size() == 1 && sep_[0] == c);
    }

    // A line that is empty or holds only spaces and tabs is skipped.
    bool skip_blank_line() {
        size_t i = pos_;
        while (i < s_.size() && is_blank_char(s_[i])) ++i;
        if (i < s_.size() && s_[i] != '\n' && s_[i] != '\r') return false;
        pos_ = i;
        end_line();
        return true;
    }

    void end_line() {
        if (pos_ < s_.size()) {
            if (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
            ++pos_;
        }
        ++line_;
    }

    bool at_separator(size_t i) const {
        if (whitespace_) return s_[i] == ' ' || s_[i] == '\t';
        if (sep_.size() == 1) return s_[i] == sep_[0];
        return s_.compare(i, sep_.size(), sep_) == 0;
    }

    size_t separator_length(size_t i) const {
        if (!whitespace_) return sep_.size();
        size_t j = i;
        while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\t')) ++j;
        return j - i;
    }

    bool at_line_end(size_t i) const { return i >= s_.size() || s_[i] == '\n' || s_[i] == '\r'; }

    // Reads one record's fields and the line end after it.
    void read_record(std::vector<std::string_view>& row) {
        if (whitespace_)
            while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
        while (true) {
            row.push_back(read_field());
            if (at_line_end(pos_)) break;
            // at a separator
            pos_ += separator_length(pos_);
            if (whitespace_ && at_line_end(pos_)) break;  // white space at the end of a line
        }
        end_line();
    }

    std::string_view read_field() {
        const size_t n = s_.size();
        if (pos_ < n && s_[pos_] == '"') return read_quoted();
        const size_t start = pos_;
        if (!whitespace_ && sep_.size() == 1) {
            const char sep = sep_[0];
            while (pos_ < n) {
                const char c = s_[pos_];
                if (c == sep || c == '\n' || c == '\r') break;
                ++pos_;
            }
        } else {
            while (pos_ < n && s_[pos_] != '\n' && s_[pos_] != '\r' && !at_separator(pos_)) ++pos_;
        }
        return s_.substr(start, pos_ - start);
    }

    // A quoted field: a doubled quote stands for one quote, and text after the closing quote
    // up to the separator belongs to the field.
    std::string_view read_quoted() {
        const size_t n = s_.size();
        const size_t open = pos_++;
        const size_t start_row = nrows_ + (header_.empty() && columns_.empty() ? 0 : 1);
        std::string* rebuilt = nullptr;
        size_t piece = pos_;
        while (true) {
            const size_t q = s_.find('"', pos_);
            if (q == std::string_view::npos)
                parser_error("EOF inside string starting at row " + std::to_string(start_row));
            for (size_t k = pos_; k < q; ++k)
                if (s_[k] == '\n') ++line_;
            if (q + 1 < n && s_[q + 1] == '"') {
                if (!rebuilt) rebuilt = &texts_.emplace_back();
                rebuilt->append(s_.substr(piece, q + 1 - piece));
                pos_ = q + 2;
                piece = pos_;
                continue;
            }
            pos_ = q + 1;
            break;
        }
        const size_t close = pos_ - 1;
        // Text after the closing quote, up to the separator or the line end.
        const size_t after = pos_;
        while (pos_ < n && s_[pos_] != '\n' && s_[pos_] != '\r' && !at_separator(pos_)) ++pos_;
        if (!rebuilt && after == pos_) return s_.substr(open + 1, close - open - 1);
        if (!rebuilt) rebuilt = &texts_.emplace_back();
        rebuilt->append(s_.substr(piece, close - piece));
        rebuilt->append(s_.substr(after, pos_ - after));
        return *rebuilt;
    }

    void add_row(std::vector<std::string_view>& row, size_t record_line) {
        const size_t width = width_;
        if (row.size() > width) {
            for (size_t k = width; k < row.size(); ++k)
                if (!row[k].empty())
                    parser_error("Expected " + std::to_string(width) + " fields in line " +
                                 std::to_string(record_line) + ", saw " +
                                 std::to_string(row.size()));
            row.resize(width);
        }
        cells_ += width;
        if (cells_ > cell_limit_)
            throw UnexpectedError("MemoryError", "the file would make a table of more than " +
                                                     std::to_string(nrows_) + " rows of " +
                                                     std::to_string(width) +
                                                     " columns, too many for its size");
        for (size_t c = 0; c < row.size(); ++c) columns_[c].push_back(row[c]);
        for (size_t c = row.size(); c < width; ++c) columns_[c].emplace_back();
        ++nrows_;
    }

    std::string_view s_;
    std::string sep_;
    bool whitespace_;
    size_t pos_ = 0;
    size_t line_ = 1;
    size_t cells_ = 0;
    size_t cell_limit_;
    size_t width_ = 0;
    std::deque<std::string> texts_;

  public:
    // Keeps rebuilt texts alive as long as the views into them.
    std::deque<std::string>& texts() { return texts_; }
};

int parse_bool(std::string_view f) {
    if (f == "True" || f == "TRUE" || f == "true") return 1;
    if (f == "False" || f == "FALSE" || f == "false") return 0;
    return -1;
}

Column text_column(const std::vector<std::string_view>& fields) {
    ObjectData data;
    data.reserve(fields.size());
    for (std::string_view f : fields) {
        if (is_missing_word(f))
            data.push_missing();
        else
            data.push_text(std::string(f));
    }
    return Column(std::move(data));
}

Column infer_column(const std::vector<std::string_view>& fields) {
    const size_t n = fields.size();
    if (n == 0) return Column(ObjectData{});
    // Integers first; a float turns the column to float64; anything else ends the numbers.
    std::vector<int64_t> ints = large_reserved<int64_t>(n);
    std::vector<double> floats;
    bool as_float = false, overflow = false, numeric = true, any_missing = false;
    for (size_t i = 0; i < n && numeric; ++i) {
        const std::string_view f = fields[i];
        if (is_missing_word(f)) {
            any_missing = true;
            if (as_float)
                floats.push_back(kNaN);
            else
                ints.push_back(0);
            continue;
        }
        if (!as_float) {
            int64_t v = 0;
            const IntParse p = parse_int(f, v);
            if (p == IntParse::Ok) {
                ints.push_back(v);
                continue;
            }
            if (p == IntParse::Overflow) {
                overflow = true;
                ints.push_back(0);
                continue;
            }
            // Switch to floats: convert what was read so far.
            as_float = true;
            floats = large_reserved<double>(n);
            for (size_t k = 0; k < ints.size(); ++k) {
                double d = kNaN;
                if (!is_missing_word(fields[k])) parse_float(fields[k], d);
                floats.push_back(d);
            }
            ints = {};
        }
        double d = 0;
        if (parse_float(f, d))
            floats.push_back(d);
        else
            numeric = false;
    }
    if (numeric) {
        const bool all_missing = !as_float && ints.size() == n && [&] {
            for (std::string_view f : fields)
                if (!is_missing_word(f)) return false;
            return true;
        }();
        if (all_missing) return Column(std::vector<double>(n, kNaN));
        if (!as_float && overflow) return text_column(fields);  // beyond int64: keep the digits
        if (!as_float && !any_missing) return Column(std::move(ints));
        if (!as_float) {
            std::vector<double> values = large_vector<double>(n);
            for (size_t i = 0; i < n; ++i)
                values[i] = is_missing_word(fields[i]) ? kNaN : static_cast<double>(ints[i]);
            return Column(std::move(values));
        }
        return Column(std::move(floats));
    }
    // Booleans: all true/false words; with a missing value the numbers 1 and 0 with missing
    // values, as every reader gives true/false with missing values.
    std::vector<uint8_t> bools;
    bools.reserve(n);
    bool all_bool = true;
    for (std::string_view f : fields) {
        if (is_missing_word(f)) {
            bools.push_back(2);
            continue;
        }
        const int b = parse_bool(f);
        if (b < 0) {
            all_bool = false;
            break;
        }
        bools.push_back(static_cast<uint8_t>(b));
    }
    if (all_bool) {
        if (!any_missing && std::find(bools.begin(), bools.end(), 2) == bools.end())
            return Column::bools(std::move(bools));
        std::vector<double> numbers(bools.size());
        for (size_t i = 0; i < bools.size(); ++i) numbers[i] = bools[i] == 2 ? kNaN : bools[i];
        return Column(std::move(numbers));
    }
    return text_column(fields);
}

}  // namespace

namespace {

// Runs work(i) for i in [0, n) on up to `workers` threads; the first failure is raised again.
template <class Work>
void run_parallel(size_t n, size_t workers, Work&& work) {
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    auto loop = [&] {
        for (size_t i = next++; i < n; i = next++) {
            try {
                work(i);
            } catch (...) {
                std::lock_guard<std::mutex> hold(failure_lock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    for (size_t w = 1; w < std::min(workers, n); ++w) threads.emplace_back(loop);
    loop();
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

size_t worker_count() {
    return std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
}

struct Fields {
    std::vector<std::string_view> header;
    // columns[c] holds the pieces of column c, one per part of the file read on its own.
    std::vector<std::vector<std::vector<std::string_view>>> columns;
    size_t nrows = 0;
    std::vector<std::unique_ptr<Tokenizer>> owners;  // keep rebuilt texts alive
};

Fields tokenize_whole(std::string_view bytes, const Separator& separator) {
    Fields fields;
    auto tokens = std::make_unique<Tokenizer>(bytes, separator);
    tokens->run();
    fields.header = tokens->header_;
    fields.nrows = tokens->nrows_;
    fields.columns.resize(fields.header.size());
    for (size_t c = 0; c < fields.header.size(); ++c)
        fields.columns[c].push_back(std::move(tokens->columns_[c]));
    fields.owners.push_back(std::move(tokens));
    return fields;
}

// A large file without quotes: after the header, its lines are cut into parts at line feeds
// and the parts read at once. Nothing when the file does not qualify; any failure is left to
// the reading of the whole file, which reports it with its line.
std::optional<Fields> tokenize_in_parts(std::string_view bytes, const Separator& separator) {
    const size_t workers = worker_count();
    if (bytes.size() < (size_t{4} << 20) || workers < 2 || separator.whitespace ||
        bytes.find('"') != std::string_view::npos)
        return std::nullopt;
    try {
        Fields fields;
        auto head = std::make_unique<Tokenizer>(bytes, separator);
        head->read_header();
        fields.header = head->header_;
        const size_t start = head->position();
        fields.owners.push_back(std::move(head));
        const size_t parts = workers * 4;
        std::vector<size_t> cuts{start};
        for (size_t p = 1; p < parts; ++p) {
            const size_t target = start + (bytes.size() - start) * p / parts;
            const size_t newline = bytes.find('\n', std::max(target, cuts.back()));
            if (newline == std::string_view::npos) break;
            if (newline + 1 > cuts.back()) cuts.push_back(newline + 1);
        }
        cuts.push_back(bytes.size());
        const size_t n = cuts.size() - 1;
        std::vector<std::unique_ptr<Tokenizer>> pieces(n);
        run_parallel(n, workers, [&](size_t p) {
            const std::string_view part = bytes.substr(cuts[p], cuts[p + 1] - cuts[p]);
            auto tokens = std::make_unique<Tokenizer>(part, separator);
            tokens->start_rows(fields.header.size());
            tokens->reserve_rows(part.size() / (2 * std::max<size_t>(1, fields.header.size())) + 1);
            tokens->read_rows();
            pieces[p] = std::move(tokens);
        });
        // The same bound on the table as for a file read whole.
        for (const auto& piece : pieces) fields.nrows += piece->nrows_;
        if (fields.nrows * fields.header.size() > size_t{10'000'000} + 8 * bytes.size())
            return std::nullopt;
        fields.columns.resize(fields.header.size());
        for (auto& piece : pieces) {
            for (size_t c = 0; c < fields.header.size(); ++c)
                fields.columns[c].push_back(std::move(piece->columns_[c]));
            fields.owners.push_back(std::move(piece));
        }
        return fields;
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace

Frame parse_csv(std::string_view bytes, const Separator& separator) {
    check_utf8(bytes);
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::optional<Fields> in_parts = tokenize_in_parts(bytes, separator);
    Fields fields = in_parts ? std::move(*in_parts) : tokenize_whole(bytes, separator);
    std::vector<std::optional<std::string>> header;
    for (std::string_view name : fields.header) header.emplace_back(std::string(name));
    const std::vector<std::string> names = header_names(header);
    // Columns are typed independently: several at once for a large file.
    std::vector<Column> columns(names.size());
    const size_t workers = fields.nrows * names.size() < 200'000 ? 1 : worker_count();
    run_parallel(names.size(), workers, [&](size_t c) {
        auto& pieces = fields.columns[c];
        if (pieces.size() > 1) {
            size_t total = 0;
            for (const auto& piece : pieces) total += piece.size();
            pieces.front().reserve(total);
            prefer_huge_pages(pieces.front().data(), total * sizeof(std::string_view));
            for (size_t p = 1; p < pieces.size(); ++p) {
                pieces.front().insert(pieces.front().end(), pieces[p].begin(), pieces[p].end());
                std::vector<std::string_view>().swap(pieces[p]);
            }
        }
        columns[c] = infer_column(pieces.front());
        std::vector<std::string_view>().swap(pieces.front());
    });
    Frame frame(fields.nrows);
    for (size_t c = 0; c < names.size(); ++c) frame.set(names[c], std::move(columns[c]));
    return frame;
}

Frame read_csv(const std::string& path, const Separator& separator) {
    const std::string bytes = read_maybe_compressed(path);
    // Delimited text is read as UTF-8 only: text in another encoding is refused with the way
    // forward, the line and the byte where it stops being UTF-8.
    if (const std::optional<Utf8Fault> fault = first_utf8_fault(bytes)) {
        const size_t line =
            1 + static_cast<size_t>(std::count(bytes.begin(),
                                               bytes.begin() + static_cast<ptrdiff_t>(fault->start),
                                               '\n'));
        throw StataError(fmt::format(
            "{} is not UTF-8 text (line {}, byte 0x{:02X}): save it as UTF-8, or read it in "
            "Python mode with pd.read_csv(path, encoding=\"cp1252\")",
            std::filesystem::path(path).filename().string(), line,
            static_cast<unsigned char>(bytes[fault->start])));
    }
    return parse_csv(bytes, separator);
}

}  // namespace quobel::io::csv
