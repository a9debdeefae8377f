#include "io/excel/zip_archive.h"

#include <zip.h>

#include <vector>

#include "core/errors.h"
#include "io/file_access.h"

namespace quobel::io::excel {

namespace {

[[noreturn]] void open_failure(int code, const std::string& path) {
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
        throw UnexpectedError("BadZipFile", "File is not a zip file");
    if (code == ZIP_ER_NOENT) throw os_error(ENOENT, path);
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw UnexpectedError("BadZipFile", message);
}

}  // namespace

ZipArchive ZipArchive::open_file(const std::string& path) {
    int code = 0;
    struct zip* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) open_failure(code, path);
    return ZipArchive(archive);
}

ZipArchive ZipArchive::open_bytes(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw UnexpectedError("MemoryError", "cannot read the archive");
    }
    struct zip* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        const int code = zip_error_code_zip(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        open_failure(code, "");
    }
    zip_error_fini(&error);
    return ZipArchive(archive);
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept : archive_(other.archive_) {
    other.archive_ = nullptr;
}

ZipArchive::~ZipArchive() {
    if (archive_) zip_discard(archive_);
}

std::vector<std::string> ZipArchive::file_names() const {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
        if (!name) continue;
        const std::string text(name);
        if (!text.empty() && text.back() != '/') names.push_back(text);
    }
    return names;
}

std::optional<std::string> ZipArchive::read(const std::string& name) const {
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat(archive_, name.c_str(), 0, &info) != 0) return std::nullopt;
    const uint64_t packed = (info.valid & ZIP_STAT_COMP_SIZE) ? info.comp_size : 0;
    const uint64_t limit =
        std::min<uint64_t>(kMemberLimit, packed * kRatioLimit + (uint64_t{1} << 20));
    if ((info.valid & ZIP_STAT_SIZE) && info.size > limit)
        throw UnexpectedError("BadZipFile",
                              "the member " + name + " unpacks to more than its size allows");
    zip_file_t* file = zip_fopen(archive_, name.c_str(), 0);
    if (!file) throw UnexpectedError("BadZipFile", std::string(zip_strerror(archive_)));
    std::string content;
    std::vector<char> buffer(size_t{1} << 16);
    while (true) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            const std::string message = zip_file_strerror(file);
            zip_fclose(file);
            throw UnexpectedError("BadZipFile", "Bad member " + name + ": " + message);
        }
        if (n == 0) break;
        if (content.size() + static_cast<uint64_t>(n) > limit) {
            zip_fclose(file);
            throw UnexpectedError("BadZipFile",
                                  "the member " + name + " unpacks to more than its size allows");
        }
        content.append(buffer.data(), static_cast<size_t>(n));
    }
    zip_fclose(file);
    return content;
}

}  // namespace quobel::io::excel
