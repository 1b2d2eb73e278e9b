#include "core/element_tables.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace velarix {
namespace {

constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} << 20;

std::size_t MappedBytes(std::size_t size) { return (size + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES; }

}  // namespace

std::uint64_t NewTablesIdentity() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void* ElementTables::operator new(std::size_t size) {
    // Anonymous memory is zero, as value-initialization leaves it anyway. The mapping is
    // aligned on a huge page so that the advice can take effect; where it cannot, the pages
    // are ordinary ones.
    static_assert(alignof(ElementTables) <= alignof(std::max_align_t));
    const std::size_t bytes = MappedBytes(size);
    void* raw = mmap(nullptr, bytes + HUGE_PAGE_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
    // The unaligned head and the unused tail go back at once.
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + bytes + HUGE_PAGE_BYTES;
    if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void ElementTables::operator delete(void* tables) noexcept {
    if (tables != nullptr) munmap(tables, MappedBytes(sizeof(ElementTables)));
}

}  // namespace velarix
