/*
 * Builds a 32-byte pattern from a seed one byte at a time, searches every readable and writable
 * mapping of the process for that pattern in a row, and holds glibc's heap to keeping freed memory
 * mapped while the search needs it. At computes each byte on demand. LeftInMemory lists the
 * mappings from /proc/self/maps and reads them through /proc/self/mem in overlapping chunks.
 * HeapKeepsFreedMemory raises both malloc thresholds while it lives and puts back the defaults
 * when it goes. A test keeps a HeapKeepsFreedMemory alive from before the bytes are written until
 * after the search.
 */
#include "support/MemoryTrace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace testsupport {

namespace {

// glibc's defaults, which hold until a program sets its own.
constexpr int kDefaultThreshold = 128 * 1024;
// 1 GiB for both thresholds: a free leaves the heap's top mapped unless more than this lies free
// there, and only a block of at least this size is given a mapping of its own.
constexpr int kLargeThreshold = 1 << 30;
// 16 GiB: any larger mapping is skipped in the search.
constexpr unsigned long kLargestRegion = 16UL << 30;

} // namespace

// Mixes seed and position into 32 bits with shifts, xors and multiplications, so each seed gives
// its own sequence and the pattern never has to exist anywhere as a whole.
char TracedBytes::At(std::size_t i) const
{
    std::uint32_t x = m_seed + static_cast<std::uint32_t>(i) * 0x9E3779B9U;
    x ^= x >> 16;
    x *= 0x85EBCA6BU;
    x ^= x >> 13;
    x *= 0xC2B2AE35U;
    x ^= x >> 16;
    // x % 255 is 0 to 254, so the byte is 1 to 255; a wiped byte of 0 can never match.
    return static_cast<char>(x % 255 + 1);
}

bool TracedBytes::LeftInMemory() const
{
    // Read through /proc/self/mem, which refuses what cannot be read instead of faulting, into a
    // mapping of its own that the search leaves out.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    // Room for one chunk plus the pattern, 1 MiB + 32 bytes.
    const std::size_t room = kChunk + Length;
    void* mapped = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A search that cannot run counts as a find, so that a test never passes without one.
    if (mapped == MAP_FAILED)
        return true;
    auto* buffer = static_cast<char*>(mapped);
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    FILE* maps = std::fopen("/proc/self/maps", "re");
    // For the same reason, a failure to open either file counts as found.
    bool found = memory < 0 || maps == nullptr;
    char line[512];
    while (!found && maps && std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0;
        unsigned long end = 0;
        char permissions[5] = {};
        // A line that does not parse as "start-end permissions" is skipped.
        if (std::sscanf(line, "%lx-%lx %4s", &start, &end, permissions) != 3)
            continue;
        // A sanitizer's shadow memory, terabytes that hold no data of the program's, is left out.
        if (permissions[0] != 'r' || permissions[1] != 'w' || end - start > kLargestRegion ||
            start == reinterpret_cast<unsigned long>(buffer))
            continue;
        for (unsigned long at = start; at < end && !found; at += kChunk) {
            // Each read is at most 1 MiB + 31 bytes while the start moves on by 1 MiB, so chunks
            // overlap by 31 bytes, and a pattern that straddles a chunk boundary lies whole in the
            // earlier read. For a 3 MiB region the reads start at 0, 1 and 2 MiB, and the last one
            // is only 1 MiB long.
            const std::size_t wanted = std::min<unsigned long>(room - 1, end - at);
            const ssize_t got = ::pread(memory, buffer, wanted, static_cast<off_t>(at));
            // Fewer bytes than the pattern, as from a part the kernel will not read, ends the
            // search of that region.
            if (got < static_cast<ssize_t>(Length))
                break;
            const char first = At(0);
            // The last position at which a whole pattern still fits: when got is 32, only buffer
            // itself is checked.
            const char* const last = buffer + got - Length;
            for (const char* p = buffer; p <= last && !found; ++p) {
                // Skips ahead to the next position holding the first byte; memchr is given the
                // bytes from p up to and including last.
                p = static_cast<const char*>(std::memchr(p, first, static_cast<std::size_t>(last - p + 1)));
                if (p == nullptr)
                    break;
                std::size_t i = 1;
                // Compares against At byte by byte, so the loop never builds the pattern in
                // memory.
                while (i < Length && p[i] == At(i))
                    ++i;
                found = i == Length;
            }
        }
    }
    if (maps)
        std::fclose(maps);
    if (memory >= 0)
        ::close(memory);
    // The buffer holds what it read, possibly the pattern itself, so it is zeroed before it is
    // unmapped.
    std::memset(buffer, 0, room);
    ::munmap(mapped, room);
    return found;
}

// Both settings are global to the heap of the whole process, not to one thread.
HeapKeepsFreedMemory::HeapKeepsFreedMemory()
{
    ::mallopt(M_TRIM_THRESHOLD, kLargeThreshold);
    ::mallopt(M_MMAP_THRESHOLD, kLargeThreshold);
}

// Sets glibc's defaults again, not the values in force before construction.
HeapKeepsFreedMemory::~HeapKeepsFreedMemory()
{
    ::mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
    ::mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
}

} // namespace testsupport
