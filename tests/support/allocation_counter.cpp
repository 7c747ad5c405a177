// The global operator new of the tests that count allocations. Each block carries its size
// in a header before the memory handed out, so that a release knows how many bytes it returns.
#include "allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> allocations{0};
std::atomic<long long> releases{0};
std::atomic<long long> liveBytes{0};

// As large as the alignment new guarantees, so that the memory after it keeps that alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);
} // namespace

void* operator new(std::size_t size) {
    if (auto* block = static_cast<unsigned char*>(std::malloc(kHeader + (size == 0 ? 1 : size)))) {
        *reinterpret_cast<std::size_t*>(block) = size;
        ++allocations;
        liveBytes += static_cast<long long>(size);
        return block + kHeader;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    if (memory == nullptr)
        return;
    unsigned char* const block = static_cast<unsigned char*>(memory) - kHeader;
    ++releases;
    liveBytes -= static_cast<long long>(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}
void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}
// The whole family is replaced, so that memory from any form of new is freed by the delete
// that matches it (a sanitizer's own nothrow new would otherwise meet this delete).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    operator delete(memory);
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete[](void* memory) noexcept {
    operator delete(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    operator delete(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    operator delete(memory);
}

namespace rovikif_test {

long long AllocationCount() {
    return allocations;
}

long long LiveAllocations() {
    return allocations - releases;
}

long long LiveBytes() {
    return liveBytes;
}

} // namespace rovikif_test
