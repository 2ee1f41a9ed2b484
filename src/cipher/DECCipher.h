// The block-cipher framework: a cipher object with its key and vector set-up, its state machine,
// nine modes of operation and stream coding, and the one concrete cipher, Rijndael (AES).
#pragma once

#include "cipher/AesBlock.h"
#include "cipher/DECUtil.h"

#include <cstdint>
#include <memory>
#include <string>

namespace dec {

enum class TCipherMode : std::uint8_t
{
    cmCTSx = 0,
    cmCBCx = 1,
    cmCFB8 = 2,
    cmCFBx = 3,
    cmOFB8 = 4,
    cmOFBx = 5,
    cmCFS8 = 6,
    cmCFSx = 7,
    cmECBx = 8,
};

// The mode's name as messages show it ("cmCFSx").
const char* CipherModeName(TCipherMode mode);

enum class CipherState : std::uint8_t
{
    New = 0,
    Initialized = 1,
    Encoding = 2,
    Decoding = 3,
    Padded = 4,
    Done = 5,
};

struct CipherSizes
{
    std::int32_t KeySize;    // longest key accepted, in bytes
    std::int32_t BlockSize;  // block length of the cipher
    std::int32_t BufferSize; // length of the vector, feedback and buffer areas
    std::int32_t UserSize;   // cipher-specific working data (key schedules)
    bool UserSave;           // the cipher alters its working data while coding
};

// Progress of stream coding; setting cancel stops the coding before the next chunk.
class CipherProgress
{
public:
    virtual ~CipherProgress() = default;
    virtual void Process(std::int64_t min, std::int64_t max, std::int64_t position, bool& cancel) = 0;
};

// Chunk length of stream coding; a value below 1 is taken as 8192.
extern std::int32_t StreamBufferSize;

class TDECCipher : public TDECObject
{
public:
    ~TDECCipher() override;

    CipherState State() const { return m_state; }
    TCipherMode Mode() const { return m_mode; }
    // Closes a message in progress before the new mode takes effect.
    void SetMode(TCipherMode mode);

    void Init(const std::string& key, const std::string& iv, std::uint8_t filler);
    void InitRaw(const void* key, std::int32_t keySize, const void* iv, std::int32_t ivSize,
                 std::uint8_t filler);
    void Done();
    virtual void Wipe();

    void Encode(const void* source, void* dest, std::int32_t size);
    void Decode(const void* source, void* dest, std::int32_t size);
    void EncodeStream(TDECStream& source, TDECStream& dest, std::int64_t dataSize,
                      CipherProgress* progress = nullptr);
    void DecodeStream(TDECStream& source, TDECStream& dest, std::int64_t dataSize,
                      CipherProgress* progress = nullptr);

    const CipherSizes& InstanceSizes() const { return m_sizes; }
    std::int32_t DataSize() const { return m_dataSize; }
    std::int32_t BufferSize() const { return m_sizes.BufferSize; }
    std::int32_t UserSize() const { return m_sizes.UserSize; }
    std::int32_t BufferIndex() const { return m_bufferIndex; }
    const std::uint8_t* Vector() const { return m_vector; }
    const std::uint8_t* Feedback() const { return m_feedback; }
    const std::uint8_t* Buffer() const { return m_buffer; }
    const std::uint8_t* Data() const { return m_data.get(); }

protected:
    explicit TDECCipher(const CipherSizes& sizes);

    virtual void DoInit(const void* key, std::int32_t size) = 0;
    // Source and dest may be the same block.
    virtual void DoEncode(const void* source, void* dest, std::int32_t size) = 0;
    virtual void DoDecode(const void* source, void* dest, std::int32_t size) = 0;
    // Codes that many whole blocks of cmCFSx at once, where the cipher has a faster way than block
    // by block; feedback ends as the block-wise rule leaves it. The caller codes at least one more
    // block after these, which sets the buffer. False: no such way, and nothing was coded.
    virtual bool DoFeedbackXorBlocks(const std::uint8_t* source, std::uint8_t* dest, std::int32_t blocks,
                                     std::uint8_t* feedback, bool decoding);

    std::uint8_t* User() { return m_user; }
    std::uint8_t* UserSave() { return m_userSave; }

private:
    using Coder = void (TDECCipher::*)(const void*, void*, std::int32_t);

    void CheckState(CipherState accepted) const;
    void CodeStream(TDECStream& source, TDECStream& dest, std::int64_t dataSize, CipherProgress* progress,
                    Coder coder);

    void CodeMode(const std::uint8_t* s, std::uint8_t* d, std::int32_t size, bool decoding);

    void CodeECBx(const std::uint8_t* s, std::uint8_t* d, std::int32_t size, bool decoding);
    void CodeChained(const std::uint8_t* s, std::uint8_t* d, std::int32_t size, bool decoding);
    void CodeByteWise(const std::uint8_t* s, std::uint8_t* d, std::int32_t size, bool decoding,
                      TCipherMode rule);
    void CodeBytes(const std::uint8_t* s, std::uint8_t* d, std::int32_t count, bool decoding,
                   TCipherMode rule);
    void CodeBlockFeedback(const std::uint8_t* s, std::uint8_t* d, std::int32_t size, bool decoding);
    void CodeWholeBlock(const std::uint8_t* s, std::uint8_t* d, bool decoding);
    void NextKeyStreamBlock();
    std::uint8_t FeedbackByte(std::int32_t k, std::uint8_t in, bool decoding);
    void ShiftFeedback();

    CipherState m_state = CipherState::New;
    TCipherMode m_mode = TCipherMode::cmCTSx;
    CipherSizes m_sizes;
    std::int32_t m_dataSize;
    std::int32_t m_bufferIndex = 0;
    std::unique_ptr<std::uint8_t[]> m_data;
    std::uint8_t* m_vector = nullptr;
    std::uint8_t* m_feedback = nullptr;
    std::uint8_t* m_buffer = nullptr;
    std::uint8_t* m_user = nullptr;
    std::uint8_t* m_userSave = nullptr;
};

class TCipher_Rijndael final : public TDECCipher
{
public:
    TCipher_Rijndael();

    static const DECClassInfo& ClassInfo();
    const DECClassInfo& ClassType() const override { return ClassInfo(); }
    static CipherSizes Sizes() { return {32, 16, 16, 480, false}; }

    std::int32_t Rounds() const { return m_rounds; }
    // Whether this object codes on the processor's AES instructions.
    bool UsesHardwareAes() const { return m_aes.hardware; }

protected:
    void DoInit(const void* key, std::int32_t size) override;
    void DoEncode(const void* source, void* dest, std::int32_t size) override;
    void DoDecode(const void* source, void* dest, std::int32_t size) override;
    bool DoFeedbackXorBlocks(const std::uint8_t* source, std::uint8_t* dest, std::int32_t blocks,
                             std::uint8_t* feedback, bool decoding) override;

private:
    std::int32_t m_rounds = 0;
    // The modes that only run the block function forward never need the decryption schedule, so
    // it is derived at the first block deciphered after a key was set.
    bool m_decryptionScheduleReady = false;
    aes::Implementation m_aes;
};

} // namespace dec
