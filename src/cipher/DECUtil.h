// Shared base of the cipher library: the object base with its class references, the library's
// exception, the stream interface the coders work on, and the routines that wipe secrets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dec {

class TDECObject;

// A class reference: names a library class and creates instances of it through its virtual
// constructor. The registry and the class identities work on these.
class DECClassInfo
{
public:
    explicit DECClassInfo(std::string name) : m_name(std::move(name)) {}
    virtual ~DECClassInfo() = default;
    DECClassInfo(const DECClassInfo&) = delete;
    DECClassInfo& operator=(const DECClassInfo&) = delete;

    // The short class name, as the class is spelt in code.
    const std::string& Name() const { return m_name; }
    virtual std::unique_ptr<TDECObject> Create() const = 0;

private:
    std::string m_name;
};

template <class T>
class DECClassOf final : public DECClassInfo
{
public:
    using DECClassInfo::DECClassInfo;
    std::unique_ptr<TDECObject> Create() const override { return std::make_unique<T>(); }
};

// Base of every library class. Freed instances are zeroed before their memory is returned, so
// that no key material or state survives in the heap.
class TDECObject
{
public:
    TDECObject() = default;
    virtual ~TDECObject() = default;
    TDECObject(const TDECObject&) = delete;
    TDECObject& operator=(const TDECObject&) = delete;

    virtual const DECClassInfo& ClassType() const = 0;

    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);
};

class EDECException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Raised by a stream whose exact read finds fewer bytes than asked for.
class EReadError : public std::runtime_error
{
public:
    EReadError() : std::runtime_error("Stream read error") {}
};

// What the coders need of a stream: position, size, an exact read and a write.
class TDECStream
{
public:
    virtual ~TDECStream() = default;
    virtual std::int64_t Position() const = 0;
    virtual void Seek(std::int64_t position) = 0;
    virtual std::int64_t Size() const = 0;
    // Reads up to count bytes and returns how many were read.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual void Write(const void* buffer, std::int64_t count) = 0;

    // Reads exactly count bytes or raises EReadError.
    void ReadBuffer(void* buffer, std::int64_t count);
};

// A growable in-memory stream.
class TMemoryStream : public TDECStream
{
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    ~TMemoryStream() override;

    std::int64_t Position() const override { return m_position; }
    void Seek(std::int64_t position) override;
    std::int64_t Size() const override { return static_cast<std::int64_t>(m_bytes.size()); }
    std::int64_t Read(void* buffer, std::int64_t count) override;
    void Write(const void* buffer, std::int64_t count) override;

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::int64_t m_position = 0;
};

// Dest[k] := A[k] xor B[k] for k below size; dest may be either source.
void XorBuffers(const void* a, const void* b, std::int32_t size, void* dest);

// The four passes every wipe writes, in order; the wiped area ends all zero.
inline constexpr std::uint8_t kWipePasses[4] = {0x55, 0xAA, 0xFF, 0x00};

void WipeBuffer(void* buffer, std::int32_t size);
void WipeString(std::string& s);
// size <= 0 wipes the whole stream from offset 0; otherwise from the current position for
// min(size, bytes left). A null stream is left alone.
void WipeStream(TDECStream* stream, std::int32_t size);

// Fills memory in a way the optimiser may not drop, even right before the memory is freed.
void SecureFill(void* buffer, std::size_t size, std::uint8_t value);

} // namespace dec
