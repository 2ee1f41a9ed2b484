// The hash framework with SHA-384 and SHA-512 (FIPS 180-2).
#pragma once

#include "cipher/DECFmt.h"
#include "cipher/DECUtil.h"

#include <cstdint>
#include <memory>
#include <string>

namespace dec {

class TDECHash : public TDECObject
{
public:
    ~TDECHash() override;

    std::uint8_t PaddingByte() const { return m_paddingByte; }
    void SetPaddingByte(std::uint8_t value) { m_paddingByte = value; }

    // Sets the hash up for a new message.
    void Init();
    virtual void Update(const void* data, std::int32_t count);
    // Finishes the message; the digest is then at Digest().
    void Done();

    virtual const std::uint8_t* Digest() const = 0;
    virtual std::int32_t DigestSize() const = 0;
    virtual std::int32_t BlockSize() const = 0;
    // The digest through a format class; the raw bytes when none is given.
    std::string DigestText(const TDECFormatClass* format = nullptr) const;

protected:
    TDECHash() = default;

    virtual void DoTransform(const std::uint8_t* block) = 0;
    virtual void DoInit() = 0;
    virtual void DoDone() = 0;

    std::uint32_t m_count[8] = {}; // bits hashed so far, least significant word first
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::int32_t m_bufferSize = 0;
    std::int32_t m_bufferIndex = 0;
    std::uint8_t m_paddingByte = 0;

private:
    void ReleaseBuffer();
};

class THash_SHA384 : public TDECHash
{
public:
    static const DECClassInfo& ClassInfo();
    const DECClassInfo& ClassType() const override { return ClassInfo(); }
    static constexpr std::int32_t kDigestSize = 48;
    static constexpr std::int32_t kBlockSize = 128;
    ~THash_SHA384() override;

    const std::uint8_t* Digest() const override { return reinterpret_cast<const std::uint8_t*>(m_h); }
    std::int32_t DigestSize() const override { return kDigestSize; }
    std::int32_t BlockSize() const override { return kBlockSize; }

protected:
    void DoTransform(const std::uint8_t* block) override;
    void DoInit() override;
    void DoDone() override;

    std::uint64_t m_h[8] = {};
};

class THash_SHA512 final : public THash_SHA384
{
public:
    static const DECClassInfo& ClassInfo();
    const DECClassInfo& ClassType() const override { return ClassInfo(); }
    static constexpr std::int32_t kDigestSize = 64;

    std::int32_t DigestSize() const override { return kDigestSize; }

protected:
    void DoInit() override;
};

} // namespace dec
