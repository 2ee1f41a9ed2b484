// Bytes a test writes where a secret would be, to see afterwards whether a copy of them is left in
// the memory of its own process. They are made from a seed as they are needed, so that the test
// itself never holds them in a row: only what they were written into does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace testsupport {

class TracedBytes
{
public:
    static constexpr std::size_t Length = 32;

    explicit TracedBytes(std::uint32_t seed) : m_seed(seed) {}

    // The byte at position i, 0 <= i < Length; never zero, the value a wipe leaves.
    char At(std::size_t i) const;
    // Whether any writable memory of this process holds the bytes in a row: a buffer in use, or
    // one given back to the heap, which keeps it in the process.
    bool LeftInMemory() const;

private:
    std::uint32_t m_seed;
};

// While it lives, memory given back to the heap stays in the process, where LeftInMemory reads it:
// the heap neither gives its top back to the system nor maps large blocks of their own (which it
// would unmap when they are freed).
class HeapKeepsFreedMemory
{
public:
    HeapKeepsFreedMemory();
    ~HeapKeepsFreedMemory();
    HeapKeepsFreedMemory(const HeapKeepsFreedMemory&) = delete;
    HeapKeepsFreedMemory& operator=(const HeapKeepsFreedMemory&) = delete;
};

} // namespace testsupport
