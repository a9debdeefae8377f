#pragma once
// Read-only access to the members of a zip archive (an Office Open XML package), with the
// sizes of what it unpacks checked: a member may not unpack to more than a fixed limit, nor to
// many times its packed size, so that a small archive cannot fill the memory.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;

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

    static constexpr uint64_t kMemberLimit = uint64_t{1} << 30;  // 1 GiB
    static constexpr uint64_t kRatioLimit = 1000;

  private:
    explicit ZipArchive(struct zip* archive) : archive_(archive) {}
    struct zip* archive_;
};

}  // namespace quobel::io::excel
