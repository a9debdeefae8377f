#pragma once
// Vectors for whole-column results and work buffers. Large ones ask the kernel for huge pages
// before their first touch: a 10-million-row column then costs a few hundred page faults instead of
// tens of thousands, and random gathers over it miss the TLB far less (numpy does the same).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace quobel {

inline void prefer_huge_pages(const void* data, size_t bytes) {
    constexpr uintptr_t kHuge = uintptr_t{1} << 21;
    if (bytes < 4 * kHuge) return;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// A vector of n copies of value.
template <class T>
std::vector<T> large_vector(size_t n, const T& value = T{}) {
    std::vector<T> v;
    v.reserve(n);
    prefer_huge_pages(v.data(), n * sizeof(T));
    v.assign(n, value);
    return v;
}

// An empty vector (a std::vector, or V) with room for n elements.
template <class T, class V = std::vector<T>>
V large_reserved(size_t n) {
    V v;
    v.reserve(n);
    prefer_huge_pages(v.data(), n * sizeof(T));
    return v;
}

// An allocator whose new elements are default-initialised: numbers are left unwritten
// instead of zero-filled. For work buffers that are written in full before they are read.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T>
using Buffer = std::vector<T, UninitializedAllocator<T>>;

// A vector of type V (a std::vector or a Buffer) with n elements, zero-filled for a
// std::vector and left unwritten for a Buffer.
template <class V>
V large_sized(size_t n) {
    V v;
    v.reserve(n);
    prefer_huge_pages(v.data(), n * sizeof(typename V::value_type));
    v.resize(n);
    return v;
}

// A work buffer of n elements, left unwritten.
template <class T>
Buffer<T> large_buffer(size_t n) {
    return large_sized<Buffer<T>>(n);
}

}  // namespace quobel
