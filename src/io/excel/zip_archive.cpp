/*
 * Reads members of a zip archive through libzip, from a file or from memory. Both ways of opening
 * first use archive_length() to find where the archive ends, then give libzip a source limited to
 * that length, and open_source() turns it into a handle owned by ZipArchive. Members come out
 * through stream(), and read() collects such a stream into one string. The unpacked size is held
 * to a limit twice: against the size the archive states before unpacking, and against the bytes
 * really produced during it.
 */
#include "io/excel/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "io/file_access.h"

namespace quobel::io::excel {

namespace {

// A record that starts later than this many bytes before the end can't be complete, which sets
// where the backward search begins.
constexpr size_t kRecord = 22;  // the end record's fixed part

[[noreturn]] void not_a_zip() {
    throw UnexpectedError("BadZipFile", "File is not a zip file");
}

[[noreturn]] void open_failure(int code, const std::string& path) {
    // A file without zip structure and one that fails the consistency checks get the same error.
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS) not_a_zip();
    if (code == ZIP_ER_NOENT) throw os_error(ENOENT, path);
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The message belongs to the error object, so it is copied before zip_error_fini releases it.
    const std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw UnexpectedError("BadZipFile", message);
}

// Takes over the source. On success the archive owns it; on failure libzip leaves it with the
// caller, so it is freed here before the exception.
struct zip* open_source(zip_source_t* source, const std::string& path) {
    zip_error_t error;
    zip_error_init(&error);
    struct zip* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        // The code has to be read before zip_error_fini clears the error.
        const int code = zip_error_code_zip(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        open_failure(code, path);
    }
    zip_error_fini(&error);
    return archive;
}

[[noreturn]] void no_source() {
    throw UnexpectedError("MemoryError", "cannot read the archive");
}

// Zip fields are little-endian whatever the machine: the bytes 34 12 give 0x1234.
uint16_t little16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

std::optional<size_t> archive_length(std::string_view bytes) {
    if (bytes.size() < kRecord) return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The last record whose fixed part lies inside the bytes, searched back over the longest
    // comment a record can have (and what a writer left after it).
    const size_t last = bytes.size() - kRecord;
    const size_t first = bytes.size() > kTailSearched ? bytes.size() - kTailSearched : 0;
    // Runs from last down to first, both included; decrementing inside the test avoids wrapping
    // below zero when first is 0.
    for (size_t at = last + 1; at-- > first;) {
        if (data[at] != 'P' || data[at + 1] != 'K' || data[at + 2] != 5 || data[at + 3] != 6)
            continue;
        const size_t comment = little16(data + at + 20);
        // A record at 100 with no comment in 130 bytes gives 122, and the 8 bytes after it are
        // left out. A comment length reaching past the end is cut to the bytes there are.
        return std::min(bytes.size(), at + kRecord + comment);
    }
    return std::nullopt;
}

ZipArchive ZipArchive::open_file(const std::string& path) {
    // Non-blocking, so that a pipe named like a workbook cannot hang the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw os_error(errno, path);
    // The error number comes in as an argument, so it is saved before close() can change errno.
    const auto fail = [fd, &path](int error) {
        ::close(fd);
        throw os_error(error, path);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(errno);
    // Opening a directory for reading succeeds on POSIX systems, so it has to be refused
    // explicitly.
    if (S_ISDIR(st.st_mode)) fail(EISDIR);
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw UnexpectedError("OSError", "'" + path + "' is not a regular file");
    }
    // The end record lies in the file's tail; the archive is read from the file itself, a
    // piece at a time, up to the end of that record.
    const auto size = static_cast<size_t>(st.st_size);
    const size_t tail_size = std::min(size, kTailSearched);
    std::string tail(tail_size, '\0');
    size_t got = 0;
    // pread may return less than asked or be interrupted, hence the loop; 0 means the file ended
    // early, and the tail is cut to what came.
    while (got < tail_size) {
        const ssize_t n = ::pread(fd, tail.data() + got, tail_size - got,
                                  static_cast<off_t>(size - tail_size + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno);
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    tail.resize(got);
    const std::optional<size_t> in_tail = archive_length(tail);
    if (!in_tail) {
        ::close(fd);
        not_a_zip();
    }
    // From here the descriptor belongs to the FILE and must be closed through it, not with
    // close(). If fdopen fails, it is still ours and fail() closes it.
    FILE* file = ::fdopen(fd, "rb");
    if (!file) fail(errno);
    zip_error_t error;
    zip_error_init(&error);
    // archive_length() counted from the start of the tail, so the tail's own position is added:
    // with 1,000 bytes, a tail of 300 and an end at 290 in it, the archive is 990 bytes long.
    zip_source_t* source = zip_source_filep_create(
        file, 0, static_cast<zip_int64_t>(size - tail.size() + *in_tail), &error);
    zip_error_fini(&error);
    if (!source) {
        // libzip takes over the FILE only when the source is created, so here it still has to be
        // closed.
        std::fclose(file);
        no_source();
    }
    return ZipArchive(open_source(source, path));
}

ZipArchive ZipArchive::open_bytes(std::string_view bytes) {
    const std::optional<size_t> length = archive_length(bytes);
    if (!length) not_a_zip();
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the data, and it makes no copy: the bytes must outlive the
    // archive and its streams.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), *length, 0, &error);
    zip_error_fini(&error);
    if (!source) no_source();
    return ZipArchive(open_source(source, ""));
}

// The moved-from archive is left with a null handle, which its destructor skips, so the handle is
// released once.
ZipArchive::ZipArchive(ZipArchive&& other) noexcept : archive_(other.archive_) {
    other.archive_ = nullptr;
}

ZipArchive::~ZipArchive() {
    // Discarding releases the handle without trying to write anything back.
    if (archive_) zip_discard(archive_);
}

std::vector<std::string> ZipArchive::file_names() const {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
        if (!name) continue;
        const std::string text(name);
        // Names ending in a slash are directory entries and are left out.
        if (!text.empty() && text.back() != '/') names.push_back(text);
    }
    return names;
}

std::optional<ZipArchive::Stream> ZipArchive::stream(const std::string& name) const {
    zip_stat_t info;
    zip_stat_init(&info);
    // A name that can't be looked up gives nullopt and not an error, so callers can probe for
    // optional members.
    if (zip_stat(archive_, name.c_str(), 0, &info) != 0) return std::nullopt;
    const uint64_t packed = (info.valid & ZIP_STAT_COMP_SIZE) ? info.comp_size : 0;
    // The allowance grows with the packed size, and the extra 1 MiB leaves room for tiny members
    // that pack very well.
    const uint64_t limit = packed * kRatioLimit + (uint64_t{1} << 20);
    // A size the archive doesn't state counts as 0 and passes here; the count kept in
    // Stream::read() still applies.
    const uint64_t stated = (info.valid & ZIP_STAT_SIZE) ? info.size : 0;
    if (stated > limit)
        throw UnexpectedError("BadZipFile",
                              "the member " + name + " unpacks to more than its size allows");
    zip_file_t* file = zip_fopen(archive_, name.c_str(), 0);
    if (!file) throw UnexpectedError("BadZipFile", std::string(zip_strerror(archive_)));
    return Stream(file, name, limit, stated);
}

ZipArchive::Stream::Stream(Stream&& other) noexcept
    : file_(other.file_),
      name_(std::move(other.name_)),
      limit_(other.limit_),
      stated_size_(other.stated_size_),
      read_(other.read_) {
    other.file_ = nullptr;
}

ZipArchive::Stream::~Stream() {
    if (file_) zip_fclose(file_);
}

// Returns 0 at the member's end. The limit is tested after each piece, so at most n bytes beyond
// it are unpacked before the exception.
size_t ZipArchive::Stream::read(char* buffer, size_t n) {
    const zip_int64_t got = zip_fread(file_, buffer, n);
    if (got < 0)
        throw UnexpectedError("BadZipFile",
                              "Bad member " + name_ + ": " + zip_file_strerror(file_));
    read_ += static_cast<uint64_t>(got);
    if (read_ > limit_)
        throw UnexpectedError("BadZipFile",
                              "the member " + name_ + " unpacks to more than its size allows");
    return static_cast<size_t>(got);
}

std::optional<std::string> ZipArchive::read(const std::string& name) const {
    std::optional<Stream> member = stream(name);
    if (!member) return std::nullopt;
    const uint64_t limit = std::min(kMemberLimit, member->limit_);
    if (member->stated_size() > limit)
        throw UnexpectedError("BadZipFile",
                              "the member " + name + " unpacks to more than its size allows");
    // The stricter limit is put into the stream itself, so that its own check stops the loop below
    // when a member unpacks to more than was stated.
    member->limit_ = limit;
    std::string content;
    std::vector<char> buffer(size_t{1} << 16);
    while (const size_t n = member->read(buffer.data(), buffer.size()))
        content.append(buffer.data(), n);
    return content;
}

}  // namespace quobel::io::excel
