#pragma once
// An array of plain values that grows as a sheet is read, without copying what it holds and
// without leaving freed room behind: small, it lives on the heap; past kMappedFrom bytes it
// has pages of its own, grown by remapping them and given back to the system when it goes.
// What growing adds reads as zero bytes. Used where a reader does not know beforehand how many
// values will come (the cells of a column of a worksheet).

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace quobel::io::excel {

// The bytes behind a PageArray.
class PageBytes {
  public:
    PageBytes() = default;
    ~PageBytes();
    PageBytes(PageBytes&& other) noexcept { swap(other); }
    PageBytes& operator=(PageBytes&& other) noexcept {
        PageBytes gone(std::move(other));
        swap(gone);
        return *this;
    }
    PageBytes(const PageBytes&) = delete;
    PageBytes& operator=(const PageBytes&) = delete;

    // Room for at least `bytes`, zero beyond what was held; std::bad_alloc when the system has
    // none.
    void reserve(size_t bytes);
    unsigned char* data() const { return data_; }

    static constexpr size_t kMappedFrom = size_t{256} << 10;

  private:
    void swap(PageBytes& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(capacity_, other.capacity_);
        std::swap(mapped_, other.mapped_);
    }
    unsigned char* data_ = nullptr;
    size_t capacity_ = 0;
    bool mapped_ = false;
};

template <class T>
class PageArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    PageArray() = default;
    PageArray(PageArray&& other) noexcept
        : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
    PageArray& operator=(PageArray&& other) noexcept {
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    size_t size() const { return size_; }
    // Grows to n values; the new ones are zero bytes.
    void grow_to(size_t n) {
        if (n <= size_) return;
        bytes_.reserve(n * sizeof(T));
        size_ = n;
    }
    T operator[](size_t i) const {
        T value;
        std::memcpy(&value, bytes_.data() + i * sizeof(T), sizeof(T));
        return value;
    }
    void set(size_t i, T value) { std::memcpy(bytes_.data() + i * sizeof(T), &value, sizeof(T)); }
    // n values added at the end.
    void append(const T* values, size_t n) {
        const size_t at = size_;
        grow_to(size_ + n);
        if (n > 0) std::memcpy(bytes_.data() + at * sizeof(T), values, n * sizeof(T));
    }
    const T* data() const { return reinterpret_cast<const T*>(bytes_.data()); }

  private:
    PageBytes bytes_;
    size_t size_ = 0;
};

}  // namespace quobel::io::excel
