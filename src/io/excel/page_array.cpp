#include "io/excel/page_array.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace quobel::io::excel {

namespace {

size_t page_size() {
    static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

PageBytes::~PageBytes() {
    if (mapped_)
        ::munmap(data_, capacity_);
    else
        std::free(data_);
}

void PageBytes::reserve(size_t bytes) {
    if (bytes <= capacity_) return;
    size_t wanted = std::max({bytes, capacity_ * 2, size_t{64}});
    if (wanted < kMappedFrom) {
        void* p = std::realloc(data_, wanted);
        if (!p) throw std::bad_alloc();
        data_ = static_cast<unsigned char*>(p);
        std::memset(data_ + capacity_, 0, wanted - capacity_);
        capacity_ = wanted;
        return;
    }
    wanted = (wanted + page_size() - 1) / page_size() * page_size();
    if (!mapped_) {
        // Fresh pages read as zero; what the heap held is copied over once.
        void* p =
            ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        if (capacity_ > 0) std::memcpy(p, data_, capacity_);
        std::free(data_);
        data_ = static_cast<unsigned char*>(p);
        mapped_ = true;
    } else {
        // The pages move, not their contents; the added ones read as zero.
        void* p = ::mremap(data_, capacity_, wanted, MREMAP_MAYMOVE);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<unsigned char*>(p);
    }
    capacity_ = wanted;
}

}  // namespace quobel::io::excel
