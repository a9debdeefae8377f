#pragma once
// Read-only access to the members of a zip archive (an Office Open XML package), with the
// sizes of what it unpacks checked: a member read whole may not unpack to more than a fixed
// limit, and no member to many times its packed size, so that a small archive cannot fill the
// memory. A large member (a worksheet) can be read as a stream, a piece at a time.
//
// The archive is opened as Python's zipfile opens it: the end-of-central-directory record is
// the last one found near the end, and bytes after it (Excel leaves a zero byte there) are
// ignored; an archive without such a record, or with a damaged directory, is refused.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_file;

namespace quobel::io::excel {

class ZipArchive {
  public:
    static ZipArchive open_file(const std::string& path);
    // The archive's bytes must outlive the archive.
    static ZipArchive open_bytes(std::string_view bytes);
    ~ZipArchive();
    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) = delete;

    // The names of the members that are files (not folders), in the archive's order.
    std::vector<std::string> file_names() const;
    // The unpacked content of a member, or nothing when there is no such member.
    std::optional<std::string> read(const std::string& name) const;

    // One member read a piece at a time.
    class Stream {
      public:
        ~Stream();
        Stream(Stream&&) noexcept;
        Stream& operator=(Stream&&) = delete;
        // Up to n bytes into buffer; 0 at the member's end.
        size_t read(char* buffer, size_t n);
        // The size the archive's directory states for the unpacked member.
        uint64_t stated_size() const { return stated_size_; }

      private:
        friend class ZipArchive;
        Stream(zip_file* file, std::string name, uint64_t limit, uint64_t stated_size)
            : file_(file), name_(std::move(name)), limit_(limit), stated_size_(stated_size) {}
        zip_file* file_;
        std::string name_;
        uint64_t limit_;
        uint64_t stated_size_;
        uint64_t read_ = 0;
    };
    // The member as a stream, or nothing when there is no such member. Its length is bounded
    // by the ratio limit alone.
    std::optional<Stream> stream(const std::string& name) const;

    static constexpr uint64_t kMemberLimit = uint64_t{1} << 30;  // 1 GiB, for members read whole
    static constexpr uint64_t kRatioLimit = 1000;

  private:
    explicit ZipArchive(struct zip* archive) : archive_(archive) {}
    struct zip* archive_;
};

// How far back from the end the end-of-central-directory record is looked for: the record, the
// longest comment it can have, and what a writer may leave after it.
inline constexpr size_t kTailSearched = 22 + 0xFFFF + 1024;

// The length of the archive as its end-of-central-directory record bounds it: the bytes up to
// the end of the last such record found in the last kTailSearched bytes (and its comment);
// nothing when there is none.
std::optional<size_t> archive_length(std::string_view bytes);

}  // namespace quobel::io::excel
