#include "platform/LargePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

// Below this the faults are few, and small arrays come from the heap's pages shared with others.
constexpr std::size_t kWorthwhile = std::size_t{4} << 20;
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

} // namespace

void PreferLargePages(void* data, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    if (size < kWorthwhile)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (start + size) & ~(kLargePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data, (void)size;
#endif
}

QByteArray LargeByteArray(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    PreferLargePages(bytes.data(), static_cast<std::size_t>(size));
    return bytes;
}
