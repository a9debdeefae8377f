#include "io/parquet/reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

#include "frame/large_vector.h"
#include "frame/parallel.h"
#include "io/parquet/column_chunk.h"
#include "io/parquet/column_convert.h"
#include "io/parquet/metadata.h"
#include "io/parquet/nested_assembly.h"
#include "io/parquet/pandas_metadata.h"
#include "io/parquet/parquet.h"
#include "io/parquet/parquet_error.h"
#include "io/parquet/schema_tree.h"
#include "io/parquet/value_json.h"

namespace quobel {

namespace parquet {

namespace {

constexpr size_t kFooterTail = 8;  // the footer's length and the magic "PAR1"

FileMetaData read_footer(const uint8_t* data, size_t size, size_t& footer_start) {
    if (size < 12)
        invalid("Parquet file size is " + std::to_string(size) +
                " bytes, smaller than the minimum file footer (8 bytes)");
    const uint8_t* tail = data + size - 4;
    if (std::memcmp(tail, "PARE", 4) == 0)
        not_implemented("Parquet files with an encrypted footer are not supported");
    if (std::memcmp(tail, "PAR1", 4) != 0 || std::memcmp(data, "PAR1", 4) != 0)
        invalid(
            "Parquet magic bytes not found in footer. Either the file is corrupted or this is "
            "not a parquet file.");
    uint32_t length;
    std::memcpy(&length, data + size - kFooterTail, 4);
    if (length > size - kFooterTail - 4)
        invalid("Parquet file size is " + std::to_string(size) +
                " bytes, smaller than the size reported by footer's (" + std::to_string(length) +
                "bytes)");
    footer_start = size - kFooterTail - length;
    FileMetaData meta = decode_file_metadata(data + footer_start, length);
    if (meta.encrypted) not_implemented("Encrypted Parquet files are not supported");
    return meta;
}

// The values and levels of each leaf of a field, over every row group.
std::vector<ColumnValues> read_leaves(const FileBytes& file, const FileMetaData& meta,
                                      const TopField& field) {
    std::vector<ColumnValues> out(field.leaves.size());
    for (size_t k = 0; k < field.leaves.size(); ++k) {
        out[k].values = empty_values(field.leaves[k].type);
        for (const RowGroup& g : meta.row_groups)
            read_column_chunk(file, g.columns[field.first_column + k], field.leaves[k], g.num_rows,
                              out[k]);
    }
    return out;
}

Column nested_column(const FileBytes& file, const FileMetaData& meta, const TopField& field,
                     size_t rows) {
    std::vector<ColumnValues> values = read_leaves(file, meta, field);
    std::vector<NestedLeaf> leaves(values.size());
    for (size_t k = 0; k < values.size(); ++k) {
        leaves[k].levels = &values[k];
        leaves[k].values = value_json_texts(values[k].values, field.leaves[k]);
        values[k].values = empty_values(field.leaves[k].type);
    }
    return assemble_nested(field, leaves, rows);
}

// A field's column from the values of its leaf: a category where the pandas metadata says so.
Column flat_column(ColumnValues& values, const TopField& field,
                   const std::optional<PandasMetadata>& pandas, std::vector<std::string>& notes) {
    if (pandas)
        for (const PandasColumn& p : pandas->columns)
            if (p.field_name == field.name && p.pandas_type == "categorical")
                return to_category(values, field.leaves[0], p.ordered, &notes);
    return to_column(values, field.leaves[0], &notes);
}

// The valid masks and dictionaries of one leaf's pieces (a row group each) laid end to end
// into out, whose values are already in place.
void join_masks(std::vector<ColumnValues>& pieces, ColumnValues& out) {
    for (const ColumnValues& piece : pieces) {
        out.rows += piece.rows;
        out.any_missing = out.any_missing || piece.any_missing;
    }
    if (out.any_missing) {
        out.valid.reserve(out.rows);
        for (const ColumnValues& piece : pieces) {
            if (piece.any_missing)
                out.valid.insert(out.valid.end(), piece.valid.begin(), piece.valid.end());
            else
                out.valid.insert(out.valid.end(), piece.rows, uint8_t{1});
        }
    }
    for (ColumnValues& piece : pieces)
        for (PhysicalValues& dictionary : piece.dictionaries)
            out.dictionaries.push_back(std::move(dictionary));
}

// The pieces of one leaf of texts laid end to end, their texts moved across.
ColumnValues joined(std::vector<ColumnValues>& pieces, PhysicalType type) {
    if (pieces.size() == 1) return std::move(pieces[0]);
    ColumnValues out;
    out.values = empty_values(type);
    size_t values = 0;
    for (const ColumnValues& piece : pieces) values += value_count(piece.values);
    std::visit(
        [&](auto& into) {
            into.reserve(values);
            for (ColumnValues& piece : pieces) {
                auto& from = std::get<std::decay_t<decltype(into)>>(piece.values);
                into.insert(into.end(), std::make_move_iterator(from.begin()),
                            std::make_move_iterator(from.end()));
                std::decay_t<decltype(from)>().swap(from);  // `= {}` would keep the memory
            }
        },
        out.values);
    join_masks(pieces, out);
    return out;
}

bool fixed_width(PhysicalType type) {
    return type != PhysicalType::ByteArray && type != PhysicalType::FixedLenByteArray;
}

// Fixed-width values straight into their column: room for a value per row, and each row
// group's values written at its first row as soon as they are decoded, so that the row groups
// are never joined by another copy.
struct PlacedValues {
    PhysicalValues values;
    std::vector<size_t> present;  // per row group: the values it held
};

PlacedValues room_for(PhysicalType type, size_t rows, size_t groups) {
    PlacedValues placed{empty_values(type), std::vector<size_t>(groups, 0)};
    std::visit([&](auto& v) { v = large_sized<std::decay_t<decltype(v)>>(rows); }, placed.values);
    return placed;
}

void place(PlacedValues& placed, size_t group, size_t first_row, PhysicalValues& piece) {
    std::visit(
        [&](auto& from) {
            auto& into = std::get<std::decay_t<decltype(from)>>(placed.values);
            if (from.size() > into.size() - first_row)
                invalid("A row group holds more values than its rows");
            std::copy(from.begin(), from.end(), into.begin() + static_cast<ptrdiff_t>(first_row));
            placed.present[group] = from.size();
            std::decay_t<decltype(from)>().swap(from);  // `= {}` would keep the memory
        },
        piece);
}

// The placed values closed up where row groups had missing rows, with the pieces' masks.
ColumnValues joined_in_place(PlacedValues& placed, std::vector<ColumnValues>& pieces,
                             const std::vector<size_t>& first_rows) {
    ColumnValues out;
    out.values = std::move(placed.values);
    std::visit(
        [&](auto& v) {
            size_t end = 0;
            for (size_t g = 0; g < pieces.size(); ++g) {
                const auto from = v.begin() + static_cast<ptrdiff_t>(first_rows[g]);
                if (first_rows[g] != end)
                    std::copy(from, from + static_cast<ptrdiff_t>(placed.present[g]),
                              v.begin() + static_cast<ptrdiff_t>(end));
                end += placed.present[g];
            }
            v.resize(end);
        },
        out.values);
    join_masks(pieces, out);
    return out;
}

// What the reader needs of a file once its footer is read and checked.
struct FileLayout {
    FileBytes file;
    const FileMetaData* meta = nullptr;
    std::vector<TopField> fields;
    std::optional<PandasMetadata> pandas;
    size_t rows = 0;
};

// The fields to read, in order: the pandas index columns left out, a repeated name refused.
std::vector<const TopField*> wanted_fields(const FileLayout& layout) {
    std::set<std::string> dropped;
    if (layout.pandas)
        dropped.insert(layout.pandas->index_columns.begin(), layout.pandas->index_columns.end());
    std::set<std::string> seen;
    std::vector<const TopField*> wanted;
    for (const TopField& field : layout.fields) {
        if (dropped.count(field.name)) continue;
        if (!seen.insert(field.name).second)
            not_implemented("Duplicate column name '" + field.name + "'");
        wanted.push_back(&field);
    }
    return wanted;
}

// Every field in turn, each column chunk after the one before.
Frame read_in_turn(const FileLayout& layout, std::vector<std::string>& notes) {
    Frame frame(layout.rows);
    for (const TopField* field : wanted_fields(layout)) {
        if (field->nested) {
            frame.set(field->name, nested_column(layout.file, *layout.meta, *field, layout.rows));
            continue;
        }
        ColumnValues values = std::move(read_leaves(layout.file, *layout.meta, *field)[0]);
        frame.set(field->name, flat_column(values, *field, layout.pandas, notes));
    }
    return frame;
}

// The column chunks of the flat fields decoded on several threads, each into values sized
// from its metadata, then each field's row groups joined and its column made, again a field
// per thread. A nested field is read whole by one thread.
Frame read_on_threads(const FileLayout& layout, size_t threads, std::vector<std::string>& notes) {
    const std::vector<const TopField*> wanted = wanted_fields(layout);
    const std::vector<RowGroup>& groups = layout.meta->row_groups;
    std::vector<size_t> first_rows(groups.size() + 1, 0);
    for (size_t g = 0; g < groups.size(); ++g)
        first_rows[g + 1] = first_rows[g] + static_cast<size_t>(groups[g].num_rows);
    std::vector<std::vector<ColumnValues>> pieces(wanted.size());
    std::vector<std::optional<PlacedValues>> placed(wanted.size());
    std::vector<size_t> flat;
    for (size_t f = 0; f < wanted.size(); ++f)
        if (!wanted[f]->nested) {
            flat.push_back(f);
            pieces[f].resize(groups.size());
        }
    parallel_jobs(flat.size(), threads, [&](size_t k) {
        const PhysicalType type = wanted[flat[k]]->leaves[0].type;
        if (fixed_width(type) && !groups.empty())
            placed[flat[k]] = room_for(type, layout.rows, groups.size());
    });
    parallel_jobs(flat.size() * groups.size(), threads, [&](size_t job) {
        const size_t f = flat[job / groups.size()], g = job % groups.size();
        const TopField& field = *wanted[f];
        ColumnValues& piece = pieces[f][g];
        piece.values = empty_values(field.leaves[0].type);
        read_column_chunk(layout.file, groups[g].columns[field.first_column], field.leaves[0],
                          groups[g].num_rows, piece);
        if (placed[f]) place(*placed[f], g, first_rows[g], piece.values);
    });
    std::vector<Column> columns(wanted.size());
    std::vector<std::vector<std::string>> column_notes(wanted.size());
    parallel_jobs(wanted.size(), threads, [&](size_t f) {
        const TopField& field = *wanted[f];
        if (field.nested) {
            columns[f] = nested_column(layout.file, *layout.meta, field, layout.rows);
            return;
        }
        ColumnValues values = placed[f]        ? joined_in_place(*placed[f], pieces[f], first_rows)
                              : groups.empty() ? ColumnValues{empty_values(field.leaves[0].type)}
                                               : joined(pieces[f], field.leaves[0].type);
        columns[f] = flat_column(values, field, layout.pandas, column_notes[f]);
    });
    Frame frame(layout.rows);
    for (size_t f = 0; f < wanted.size(); ++f) {
        frame.set(wanted[f]->name, std::move(columns[f]));
        notes.insert(notes.end(), column_notes[f].begin(), column_notes[f].end());
    }
    return frame;
}

}  // namespace

Frame read_parquet_bytes(const uint8_t* data, size_t size, std::vector<std::string>* notes) {
    std::vector<std::string> kept;
    try {
        size_t footer_start = 0;
        FileMetaData meta = read_footer(data, size, footer_start);
        FileLayout layout;
        layout.meta = &meta;
        layout.fields = schema_fields(meta);
        size_t columns = leaf_count(layout.fields);

        for (const KeyValue& kv : meta.key_value_metadata)
            if (kv.key == "pandas") layout.pandas = parse_pandas_metadata(kv.value);

        int64_t total_rows = 0;
        for (const RowGroup& g : meta.row_groups) {
            if (g.num_rows < 0) invalid("A row group has a negative number of rows");
            if (g.columns.size() != columns)
                invalid("A row group has " + std::to_string(g.columns.size()) +
                        " columns where the schema has " + std::to_string(columns));
            if (__builtin_add_overflow(total_rows, g.num_rows, &total_rows))
                invalid("The row count overflows");
        }
        layout.file = FileBytes{data, footer_start};
        layout.rows = static_cast<size_t>(total_rows);
        const size_t jobs = std::max(meta.row_groups.size() * layout.fields.size(), size_t{1});
        const size_t threads = std::min<size_t>(std::thread::hardware_concurrency(), jobs);
        if (threads > 1) {
            try {
                Frame frame = read_on_threads(layout, threads, kept);
                if (notes) *notes = std::move(kept);
                return frame;
            } catch (...) {
                // A damaged file: read again in turn, which meets its first fault first and
                // reports that one, whichever thread came upon a fault.
                kept.clear();
            }
        }
        Frame frame = read_in_turn(layout, kept);
        if (notes) *notes = std::move(kept);
        return frame;
    } catch (const std::bad_alloc&) {
        throw UnexpectedError("MemoryError", "the Parquet file needs more memory than there is");
    } catch (const std::length_error&) {
        throw UnexpectedError("MemoryError", "the Parquet file needs more memory than there is");
    }
}

namespace {

// A read-only view of a whole file.
class MappedFile {
  public:
    explicit MappedFile(const std::string& path) {
        // Non-blocking, so that a pipe or a device named like a data file cannot hang the
        // read; only regular files are read.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) fail(path);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) fail(path);
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            fail(path);
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            os_error("'" + path + "' is not a regular file");
        }
        size_ = static_cast<size_t>(st.st_size);
        if (size_ == 0) return;
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (p == MAP_FAILED) fail(path);
        data_ = static_cast<const uint8_t*>(p);
    }
    ~MappedFile() {
        if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
        if (fd_ >= 0) ::close(fd_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    [[noreturn]] void fail(const std::string& path) {
        int err = errno;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        std::string message =
            "[Errno " + std::to_string(err) + "] " + std::strerror(err) + ": '" + path + "'";
        if (err == ENOENT) throw UnexpectedError("FileNotFoundError", message);
        if (err == EISDIR) throw UnexpectedError("IsADirectoryError", message);
        if (err == EACCES) throw UnexpectedError("PermissionError", message);
        os_error(message);
    }

    int fd_ = -1;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace

}  // namespace parquet

Frame read_parquet(const std::string& path, std::vector<std::string>* notes) {
    parquet::MappedFile file(path);
    static const uint8_t kEmpty[1] = {0};
    return parquet::read_parquet_bytes(file.data() ? file.data() : kEmpty, file.size(), notes);
}

}  // namespace quobel
