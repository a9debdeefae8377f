// The program's operator new and delete: requests of kLargeBlock bytes or more go to the pool
// of large blocks (core/large_blocks.h), the rest to malloc as before. Left out under the
// address and thread sanitizers, which bring their own, and when the build links a packaged
// allocator instead (QUOBEL_ALLOCATOR in CMakeLists.txt).
#include <cstdlib>
#include <new>

#include "core/large_blocks.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define QUOBEL_NO_POOL 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUOBEL_NO_POOL 1
#endif

#if defined(QUOBEL_ALLOCATOR_jemalloc)
// jemalloc's own policy: huge pages, and freed pages kept for half a minute.
extern "C" {
const char* malloc_conf = "thp:always,dirty_decay_ms:30000,muzzy_decay_ms:30000";
}
#endif

#if !defined(QUOBEL_NO_POOL) && !defined(QUOBEL_SYSTEM_ALLOCATOR)

namespace {

void* allocate(size_t bytes) noexcept {
    if (bytes >= quobel::kLargeBlock)
        if (void* p = quobel::large_block_allocate(bytes)) return p;
    for (;;) {
        if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) return nullptr;
        try {
            handler();
        } catch (...) {
            return nullptr;
        }
    }
}

void* allocate_or_throw(size_t bytes) {
    if (void* p = allocate(bytes)) return p;
    throw std::bad_alloc();
}

void release(void* p) noexcept {
    if (p != nullptr && !quobel::large_block_release(p)) std::free(p);
}

}  // namespace

void* operator new(size_t bytes) {
    return allocate_or_throw(bytes);
}
void* operator new[](size_t bytes) {
    return allocate_or_throw(bytes);
}
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    return allocate(bytes);
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
    return allocate(bytes);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, size_t) noexcept {
    release(p);
}
void operator delete[](void* p, size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}

#endif
