#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "frame/parallel.h"
#include "io/file_access.h"
#include "io/parquet/column_writer.h"
#include "io/parquet/metadata.h"
#include "io/parquet/pandas_metadata.h"
#include "io/parquet/parquet.h"
#include "io/parquet/parquet_error.h"
#include "io/write_checks.h"

namespace quobel {

namespace parquet {

namespace {

constexpr size_t kRowGroupRows = size_t{1} << 20;

[[noreturn]] void file_error(int err, const std::string& path) {
    std::string message =
        "[Errno " + std::to_string(err) + "] " + std::strerror(err) + ": '" + path + "'";
    if (err == ENOENT) throw UnexpectedError("FileNotFoundError", message);
    if (err == EISDIR) throw UnexpectedError("IsADirectoryError", message);
    if (err == EACCES) throw UnexpectedError("PermissionError", message);
    os_error(message);
}

// A file written beside its target and renamed over it only once complete; removed if
// anything fails before that.
class StagedFile {
  public:
    explicit StagedFile(const std::string& target) : target_(io::resolve_links(target)) {
        namespace fs = std::filesystem;
        fs::path t(target_);
        fs::path dir = t.parent_path();
        std::random_device random;
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%08x", random());
            fs::path temp = dir / ("." + t.filename().string() + "." + suffix + ".tmp");
            fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) temp_ = temp.string();
            if (fd_ < 0 && errno != EEXIST) file_error(errno, target_);
        }
        if (fd_ < 0) file_error(EEXIST, target_);
    }
    ~StagedFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!temp_.empty()) ::unlink(temp_.c_str());
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void write(const std::vector<uint8_t>& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) file_error(errno, target_);
            done += static_cast<size_t>(n);
        }
#ifdef __linux__
        // The disk starts on these bytes now, while the next chunks are encoded, rather than
        // all at once when the file is made durable.
        if (bytes.size() >= (size_t{1} << 20))
            ::sync_file_range(fd_, written_, static_cast<off_t>(bytes.size()),
                              SYNC_FILE_RANGE_WRITE);
#endif
        written_ += static_cast<off_t>(bytes.size());
    }

    void commit() {
        if (::fsync(fd_) != 0) file_error(errno, target_);
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) file_error(errno, target_);
        if (::rename(temp_.c_str(), target_.c_str()) != 0) file_error(errno, target_);
        temp_.clear();
    }

  private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    off_t written_ = 0;
};

}  // namespace

}  // namespace parquet

void write_parquet(const Frame& frame, const std::string& path) {
    using namespace parquet;
    io::check_frame_text(frame);
    // Decide every column's storage first, so that a column that cannot be written fails
    // before any file is touched.
    std::vector<ColumnPlan> plans;
    plans.reserve(frame.ncols());
    for (size_t c = 0; c < frame.ncols(); ++c)
        plans.push_back(plan_column(frame.name(c), frame.column(c)));

    FileMetaData meta;
    meta.version = 2;
    meta.created_by = std::string("quobel version ") + QUOBEL_VERSION;
    SchemaElement root;
    root.name = "schema";
    root.num_children = static_cast<int32_t>(plans.size());
    meta.schema.push_back(root);
    std::vector<PandasColumn> pandas;
    for (const ColumnPlan& p : plans) {
        meta.schema.push_back(p.element);
        pandas.push_back(p.pandas);
    }
    meta.num_rows = static_cast<int64_t>(frame.nrows());
    meta.key_value_metadata.push_back({"pandas", pandas_metadata_json(pandas, QUOBEL_VERSION)});

    // The column chunks are encoded and compressed on several threads, each as if it began the
    // file, a batch of row groups at a time (enough chunks for every thread twice over, so that
    // the bytes held stay a fraction of a large file); they are then written in order and their
    // page offsets moved to where each landed.
    const size_t rows = frame.nrows();
    const size_t groups = (rows + kRowGroupRows - 1) / kRowGroupRows;
    const size_t columns = plans.size();
    const size_t threads = std::max(1u, std::thread::hardware_concurrency());
    const size_t batch = std::max<size_t>(1, 2 * threads / std::max<size_t>(columns, 1));
    StagedFile file(path);
    file.write({'P', 'A', 'R', '1'});
    int64_t offset = 4;
    for (size_t first = 0; first < groups; first += batch) {
        const size_t last = std::min(groups, first + batch);
        std::vector<std::vector<uint8_t>> chunks((last - first) * columns);
        std::vector<ColumnMetaData> metas(chunks.size());
        parallel_jobs(chunks.size(), threads, [&](size_t job) {
            const size_t g = first + job / columns, c = job % columns;
            const size_t begin = g * kRowGroupRows, end = std::min(rows, begin + kRowGroupRows);
            metas[job] = write_column_chunk(plans[c], frame.column(c), begin, end, 0, chunks[job]);
        });
        for (size_t g = first; g < last; ++g) {
            RowGroup group;
            const size_t begin = g * kRowGroupRows;
            group.num_rows = static_cast<int64_t>(std::min(rows, begin + kRowGroupRows) - begin);
            group.file_offset = offset;
            group.ordinal = static_cast<int16_t>(g);
            int64_t compressed = 0;
            for (size_t c = 0; c < columns; ++c) {
                const size_t job = (g - first) * columns + c;
                ColumnChunk chunk;
                chunk.meta = std::move(metas[job]);
                chunk.meta->data_page_offset += offset;
                if (chunk.meta->dictionary_page_offset)
                    *chunk.meta->dictionary_page_offset += offset;
                chunk.file_offset =
                    chunk.meta->dictionary_page_offset.value_or(chunk.meta->data_page_offset);
                group.total_byte_size += chunk.meta->total_uncompressed_size;
                compressed += chunk.meta->total_compressed_size;
                file.write(chunks[job]);
                offset += static_cast<int64_t>(chunks[job].size());
                std::vector<uint8_t>().swap(chunks[job]);
                group.columns.push_back(std::move(chunk));
            }
            group.total_compressed_size = compressed;
            meta.row_groups.push_back(std::move(group));
        }
    }
    std::vector<uint8_t> footer;
    encode_file_metadata(meta, footer);
    uint32_t length = static_cast<uint32_t>(footer.size());
    for (int i = 0; i < 4; ++i) footer.push_back(static_cast<uint8_t>(length >> (8 * i)));
    footer.insert(footer.end(), {'P', 'A', 'R', '1'});
    file.write(footer);
    file.commit();
}

}  // namespace quobel
