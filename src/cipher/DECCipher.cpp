/*
 * Implements a block-cipher object that keeps its vector, feedback, buffer and cipher working data
 * in one allocation, with a state machine that the public calls move through. InitRaw wipes
 * everything, sets the key through DoInit, and fills the vector and feedback. Encode and Decode
 * check the state, then CodeMode hands the data to one routine per group of modes; each routine
 * advances the feedback and sets the state for the next call. Done restores the feedback from the
 * vector so another message can start under the same key. Stream coding feeds chunks through
 * Encode or Decode in place, and TCipher_Rijndael supplies the block function on top of an AES
 * implementation.
 */
#include "cipher/DECCipher.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dec {

// Global and shared by every cipher. CodeStream resets it to 8192 when it is below 1, and rounds
// it up to whole blocks for each run.
std::int32_t StreamBufferSize = 8192;

namespace {

// Indexed by the numeric value of TCipherMode, so the order must match the enum's values 0 to 8.
constexpr const char* kModeNames[] = {"cmCTSx", "cmCBCx", "cmCFB8", "cmCFBx", "cmOFB8",
                                      "cmOFBx", "cmCFS8", "cmCFSx", "cmECBx"};

const char kPaddedMessage[] = "Cipher has already been padded, cannot process message";
const char kInvalidStateMessage[] = "Cipher is not in valid state for this action";

CipherState codingState(bool decoding)
{
    return decoding ? CipherState::Decoding : CipherState::Encoding;
}

} // namespace

// A mode value past the nine names yields an empty name instead of reading past the table.
const char* CipherModeName(TCipherMode mode)
{
    const auto index = static_cast<std::size_t>(mode);
    return index < std::size(kModeNames) ? kModeNames[index] : "";
}

// The allocation is laid out as vector, feedback and buffer (BufferSize each), then the user area,
// then its saved copy only when UserSave is set. For Rijndael's sizes that is 3 * 16 + 480 = 528
// bytes.
TDECCipher::TDECCipher(const CipherSizes& sizes)
    : m_sizes(sizes),
      m_dataSize(3 * sizes.BufferSize + sizes.UserSize + (sizes.UserSave ? sizes.UserSize : 0))
{
    m_data = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(m_dataSize));
    m_vector = m_data.get();
    m_feedback = m_vector + sizes.BufferSize;
    m_buffer = m_feedback + sizes.BufferSize;
    m_user = m_buffer + sizes.BufferSize;
    m_userSave = sizes.UserSave ? m_user + sizes.UserSize : nullptr;
    // The data starts zeroed and the state starts as New, so coding is refused until InitRaw has
    // run.
    TDECCipher::Wipe();
}

TDECCipher::~TDECCipher()
{
    // The key schedule and feedback are zeroed before the memory is freed, and the pointers are
    // cleared so none refers into the released block.
    TDECCipher::Wipe();
    m_data.reset();
    m_vector = m_feedback = m_buffer = m_user = m_userSave = nullptr;
}

// Zeroes every area at once, including the key schedule, and returns the cipher to New, where
// CheckState rejects Encode and Decode.
void TDECCipher::Wipe()
{
    m_state = CipherState::New;
    WipeBuffer(m_data.get(), m_dataSize);
}

void TDECCipher::SetMode(TCipherMode mode)
{
    if (mode == m_mode)
        return;
    // Only a message that has started or been padded is closed; from New or Initialized the mode
    // simply changes.
    if (m_state == CipherState::Encoding || m_state == CipherState::Decoding ||
        m_state == CipherState::Padded)
        Done();
    m_mode = mode;
}

void TDECCipher::Init(const std::string& key, const std::string& iv, std::uint8_t filler)
{
    InitRaw(key.data(), static_cast<std::int32_t>(key.size()), iv.data(),
            static_cast<std::int32_t>(iv.size()), filler);
}

void TDECCipher::InitRaw(const void* key, std::int32_t keySize, const void* iv, std::int32_t ivSize,
                         std::uint8_t filler)
{
    // Wiping first means that a failed size check below leaves the cipher in New, with the old key
    // gone.
    Wipe();
    // A negative size counts as an empty key or vector.
    keySize = std::max(keySize, 0);
    ivSize = std::max(ivSize, 0);
    if (keySize > m_sizes.KeySize)
        throw EDECException("Keymaterial is too large for use (Security Issue)");
    if (ivSize > m_sizes.BufferSize)
        throw EDECException("Initvector is too large for use (Security Issue)");
    DoInit(key, keySize);
    // Keeps a copy of the freshly set working data, to be restored wherever the block function may
    // have changed it.
    if (m_userSave)
        std::memcpy(m_userSave, m_user, static_cast<std::size_t>(m_sizes.UserSize));
    // The filler pads a short vector. With a 16-byte buffer, a 4-byte IV and filler 0xFF, the
    // vector holds the 4 IV bytes followed by twelve 0xFF bytes.
    std::memset(m_vector, filler, static_cast<std::size_t>(m_sizes.BufferSize));
    // Without an IV, the vector is the filler block run once through the block function under the
    // new key.
    if (ivSize == 0) {
        DoEncode(m_vector, m_vector, m_sizes.BufferSize);
        // That run may have altered the working data, so the saved copy is put back before any
        // message is coded.
        if (m_userSave)
            std::memcpy(m_user, m_userSave, static_cast<std::size_t>(m_sizes.UserSize));
    } else {
        std::memcpy(m_vector, iv, static_cast<std::size_t>(ivSize));
    }
    // Feedback starts as a copy of the vector; Done later copies the vector back, which restarts
    // the chain for the next message.
    std::memcpy(m_feedback, m_vector, static_cast<std::size_t>(m_sizes.BufferSize));
    m_bufferIndex = 0;
    m_state = CipherState::Initialized;
}

void TDECCipher::Done()
{
    // A second Done returns before touching any area.
    if (m_state == CipherState::Done)
        return;
    m_state = CipherState::Done;
    m_bufferIndex = 0;
    // Runs the block function over the feedback into the buffer, replacing what the last message
    // left there, before the feedback is reset from the vector.
    DoEncode(m_feedback, m_buffer, m_sizes.BufferSize);
    std::memcpy(m_feedback, m_vector, static_cast<std::size_t>(m_sizes.BufferSize));
    if (m_userSave)
        std::memcpy(m_user, m_userSave, static_cast<std::size_t>(m_sizes.UserSize));
}

// Initialized and Done allow a message in either direction. Once coding has begun, only the same
// direction continues, so Encode after Decode throws until Done or InitRaw.
void TDECCipher::CheckState(CipherState accepted) const
{
    if (m_state == CipherState::Initialized || m_state == CipherState::Done || m_state == accepted)
        return;
    // Padded has its own message: a partial block has already been consumed, so no more data can
    // follow in this message.
    throw EDECException(m_state == CipherState::Padded ? kPaddedMessage : kInvalidStateMessage);
}

void TDECCipher::Encode(const void* source, void* dest, std::int32_t size)
{
    CheckState(CipherState::Encoding);
    CodeMode(static_cast<const std::uint8_t*>(source), static_cast<std::uint8_t*>(dest), std::max(size, 0),
             false);
}

void TDECCipher::Decode(const void* source, void* dest, std::int32_t size)
{
    CheckState(CipherState::Decoding);
    CodeMode(static_cast<const std::uint8_t*>(source), static_cast<std::uint8_t*>(dest), std::max(size, 0),
             true);
}

// Groups the nine modes: ECB alone, the two chaining modes, the three 8-bit feedback modes and the
// three whole-block feedback modes.
void TDECCipher::CodeMode(const std::uint8_t* s, std::uint8_t* d, std::int32_t size, bool decoding)
{
    switch (m_mode) {
    case TCipherMode::cmECBx:
        return CodeECBx(s, d, size, decoding);
    case TCipherMode::cmCTSx:
    case TCipherMode::cmCBCx:
        return CodeChained(s, d, size, decoding);
    case TCipherMode::cmCFB8:
    case TCipherMode::cmOFB8:
    case TCipherMode::cmCFS8:
        return CodeByteWise(s, d, size, decoding, m_mode);
    case TCipherMode::cmCFBx:
    case TCipherMode::cmOFBx:
    case TCipherMode::cmCFSx:
        return CodeBlockFeedback(s, d, size, decoding);
    }
}

void TDECCipher::CodeECBx(const std::uint8_t* s, std::uint8_t* d, std::int32_t size, bool decoding)
{
    const auto block = [&](const std::uint8_t* from, std::uint8_t* to, std::int32_t count) {
        decoding ? DoDecode(from, to, count) : DoEncode(from, to, count);
    };
    // A cipher with 1-byte blocks codes the whole message in one call and never pads.
    if (m_sizes.BlockSize == 1) {
        block(s, d, size);
        m_state = codingState(decoding);
        return;
    }
    const std::int32_t n = m_sizes.BufferSize;
    std::int32_t p = 0;
    for (; size - p >= n; p += n)
        block(s + p, d + p, n);
    const std::int32_t rest = size - p;
    if (rest == 0)
        return;
    if (rest % m_sizes.BlockSize == 0) {
        block(s + p, d + p, rest);
        m_state = codingState(decoding);
        return;
    }
    // Example with 16-byte blocks and 40 bytes: 32 bytes are already coded into dest, the
    // remaining 8 are not a multiple of 16, so the state becomes Padded and the call throws.
    m_state = CipherState::Padded;
    char message[96];
    std::snprintf(message, sizeof message, "Message length for %s must be a multiple of %d bytes",
                  CipherModeName(m_mode), m_sizes.BlockSize);
    throw EDECException(message);
}

void TDECCipher::CodeChained(const std::uint8_t* s, std::uint8_t* d, std::int32_t size, bool decoding)
{
    const std::int32_t n = m_sizes.BufferSize;
    // cmCBCx and cmCTSx share this loop and differ only in how the feedback follows each block.
    const bool cbc = m_mode == TCipherMode::cmCBCx;
    std::uint8_t* f = m_feedback;
    std::uint8_t* b = m_buffer;
    std::int32_t p = 0;
    for (; size - p >= n; p += n) {
        if (!decoding) {
            // Plain text XOR feedback goes through the block function. CBC then takes the cipher
            // block as the new feedback, while CTS XORs the cipher block into the old feedback.
            XorBuffers(s + p, f, n, b);
            DoEncode(b, d + p, n);
            if (cbc)
                std::memcpy(f, d + p, static_cast<std::size_t>(n));
            else
                XorBuffers(f, d + p, n, f);
        } else {
            // Keep the cipher block: in place, the plain text overwrites it.
            DoDecode(s + p, b, n);
            // Removing the feedback after the block function gives the plain text. The update
            // below uses the cipher block just as encoding does, so both directions stay in step.
            XorBuffers(b, f, n, b);
            if (cbc)
                std::memcpy(f, s + p, static_cast<std::size_t>(n));
            else
                XorBuffers(f, s + p, n, f);
            // Written last, so dest may be the same memory as source.
            std::memcpy(d + p, b, static_cast<std::size_t>(n));
        }
    }
    const std::int32_t rest = size - p;
    if (rest == 0) {
        m_state = codingState(decoding);
        return;
    }
    // A tail shorter than a block is coded byte by byte, with CFB8 after CBC and CFS8 after CTS.
    // The message then closes as Padded, and further coding throws until Done or InitRaw.
    CodeBytes(s + p, d + p, rest, decoding, cbc ? TCipherMode::cmCFB8 : TCipherMode::cmCFS8);
    m_state = CipherState::Padded;
}

void TDECCipher::ShiftFeedback()
{
    // Moves bytes 1 to n-1 down one place; the last byte keeps its old value.
    std::memmove(m_feedback, m_feedback + 1, static_cast<std::size_t>(m_sizes.BufferSize - 1));
}

void TDECCipher::CodeBytes(const std::uint8_t* s, std::uint8_t* d, std::int32_t count, bool decoding,
                           TCipherMode rule)
{
    const std::int32_t last = m_sizes.BufferSize - 1;
    std::uint8_t* f = m_feedback;
    std::uint8_t* b = m_buffer;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t in = s[i];
        // Each byte costs a full run of the block function over the feedback, and only the first
        // output byte is used as key stream.
        DoEncode(f, b, m_sizes.BufferSize);
        const std::uint8_t out = in ^ b[0];
        // This is the cipher-text byte in both directions, so encoder and decoder update the
        // feedback identically.
        const std::uint8_t cipherByte = decoding ? in : out;
        switch (rule) {
        case TCipherMode::cmCFB8:
            ShiftFeedback();
            f[last] = cipherByte;
            break;
        case TCipherMode::cmOFB8:
            ShiftFeedback();
            // OFB8 feeds back the key-stream byte, so its feedback never depends on the data.
            f[last] = b[0];
            break;
        default: // cmCFS8
            ShiftFeedback();
            // After the shift the last byte still holds its previous value, so CFS8 mixes the
            // cipher byte into it instead of replacing it.
            f[last] ^= cipherByte;
            break;
        }
        d[i] = out;
    }
}

void TDECCipher::CodeByteWise(const std::uint8_t* s, std::uint8_t* d, std::int32_t size, bool decoding,
                              TCipherMode rule)
{
    CodeBytes(s, d, size, decoding, rule);
    m_state = codingState(decoding);
}

void TDECCipher::NextKeyStreamBlock()
{
    // OFBx keeps its key stream in the feedback itself, encrypted in place. CFBx and CFSx write
    // the key stream to the buffer and leave the feedback to FeedbackByte.
    if (m_mode == TCipherMode::cmOFBx)
        DoEncode(m_feedback, m_feedback, m_sizes.BufferSize);
    else
        DoEncode(m_feedback, m_buffer, m_sizes.BufferSize);
}

// Codes byte k against the current key stream. CFBx replaces feedback byte k with the cipher byte,
// CFSx XORs the cipher byte into it, and OFBx leaves it unchanged.
std::uint8_t TDECCipher::FeedbackByte(std::int32_t k, std::uint8_t in, bool decoding)
{
    switch (m_mode) {
    case TCipherMode::cmOFBx:
        return in ^ m_feedback[k];
    case TCipherMode::cmCFBx: {
        const std::uint8_t out = in ^ m_buffer[k];
        m_feedback[k] = decoding ? in : out;
        return out;
    }
    default: { // cmCFSx
        const std::uint8_t out = in ^ m_buffer[k];
        m_feedback[k] ^= decoding ? in : out;
        return out;
    }
    }
}

void TDECCipher::CodeWholeBlock(const std::uint8_t* s, std::uint8_t* d, bool decoding)
{
    NextKeyStreamBlock();
    // XOR works byte by byte, so two 64-bit lanes produce the same bytes as sixteen FeedbackByte
    // steps. memcpy avoids any assumption about alignment.
    if (m_mode == TCipherMode::cmCFSx && m_sizes.BufferSize == 16) {
        // The data file's mode: two 64-bit lanes instead of sixteen byte steps.
        std::uint64_t in[2], key[2], fb[2];
        std::memcpy(in, s, 16);
        std::memcpy(key, m_buffer, 16);
        std::memcpy(fb, m_feedback, 16);
        const std::uint64_t out[2] = {in[0] ^ key[0], in[1] ^ key[1]};
        const std::uint64_t* cipherBlock = decoding ? in : out;
        fb[0] ^= cipherBlock[0];
        fb[1] ^= cipherBlock[1];
        std::memcpy(m_feedback, fb, 16);
        std::memcpy(d, out, 16);
        return;
    }
    for (std::int32_t k = 0; k < m_sizes.BufferSize; ++k)
        d[k] = FeedbackByte(k, s[k], decoding);
}

bool TDECCipher::DoFeedbackXorBlocks(const std::uint8_t*, std::uint8_t*, std::int32_t, std::uint8_t*, bool)
{
    return false;
}

void TDECCipher::CodeBlockFeedback(const std::uint8_t* s, std::uint8_t* d, std::int32_t size, bool decoding)
{
    // m_bufferIndex records how far into the current key-stream block the previous call stopped,
    // so calls of any length join up.
    const std::int32_t n = m_sizes.BufferSize;
    m_state = codingState(decoding);
    std::int32_t p = 0;
    if (m_bufferIndex > 0) {
        // Finish the block a previous call left open.
        const std::int32_t take = std::min(size, n - m_bufferIndex);
        for (; p < take; ++p)
            d[p] = FeedbackByte(m_bufferIndex + p, s[p], decoding);
        if (m_bufferIndex + take < n) {
            m_bufferIndex += take;
            return;
        }
        m_bufferIndex = 0;
    }
    // The last whole block goes the block-wise way below, which marks the block as used up.
    const std::int32_t leading = (size - p - 1) / n;
    if (m_mode == TCipherMode::cmCFSx && leading > 0 &&
        DoFeedbackXorBlocks(s + p, d + p, leading, m_feedback, decoding))
        p += leading * n;
    // Strictly greater keeps the final block, whole or partial, for the step below.
    for (; size - p > n; p += n)
        CodeWholeBlock(s + p, d + p, decoding);
    const std::int32_t rest = size - p;
    if (rest == 0)
        return;
    // A full last block leaves m_bufferIndex at n. The next call then gets take = 0 and resets the
    // index to 0.
    if (rest == n) {
        CodeWholeBlock(s + p, d + p, decoding);
    } else {
        // A partial last block draws a fresh key-stream block and leaves its remainder to the next
        // call.
        NextKeyStreamBlock();
        for (std::int32_t k = 0; k < rest; ++k)
            d[p + k] = FeedbackByte(k, s[p + k], decoding);
    }
    m_bufferIndex = rest;
}

void TDECCipher::EncodeStream(TDECStream& source, TDECStream& dest, std::int64_t dataSize,
                              CipherProgress* progress)
{
    CodeStream(source, dest, dataSize, progress, &TDECCipher::Encode);
}

void TDECCipher::DecodeStream(TDECStream& source, TDECStream& dest, std::int64_t dataSize,
                              CipherProgress* progress)
{
    CodeStream(source, dest, dataSize, progress, &TDECCipher::Decode);
}

void TDECCipher::CodeStream(TDECStream& source, TDECStream& dest, std::int64_t dataSize,
                            CipherProgress* progress, Coder coder)
{
    const std::int64_t start = source.Position();
    // A negative dataSize means everything from the current position to the end of the source.
    if (dataSize < 0)
        dataSize = source.Size() - start;
    const std::int64_t end = start + dataSize;
    if (dataSize <= 0)
        return;
    if (StreamBufferSize < 1)
        StreamBufferSize = 8192;
    const std::int64_t blockSize = std::max(m_sizes.BlockSize, 1);
    // Rounding up to whole blocks means only the last chunk can end in a partial block. For
    // example, 100 with 16-byte blocks gives 112.
    const std::int64_t chunk = (StreamBufferSize + blockSize - 1) / blockSize * blockSize;
    // The working buffer is never larger than the data: coding 40 bytes allocates 40.
    std::string work(static_cast<std::size_t>(std::min(chunk, dataSize)), '\0');
    auto* buffer = reinterpret_cast<std::uint8_t*>(work.data());
    // Runs on completion, cancel or exception: it wipes the working buffer and reports the end
    // position to the progress object.
    const auto finish = [&] {
        WipeString(work);
        bool ignored = false;
        if (progress)
            progress->Process(start, end, end, ignored);
    };
    try {
        std::int64_t position = start;
        bool cancel = false;
        while (dataSize > 0) {
            if (progress) {
                // Progress is reported before each chunk, so a cancel stops between chunks and
                // what was already written stays written.
                progress->Process(start, end, position, cancel);
                if (cancel)
                    break;
            }
            const std::int64_t m = std::min(chunk, dataSize);
            // Each chunk is coded in place through Encode or Decode, so the state checks and mode
            // rules apply per chunk.
            source.ReadBuffer(buffer, m);
            (this->*coder)(buffer, buffer, static_cast<std::int32_t>(m));
            dest.Write(buffer, m);
            dataSize -= m;
            position += m;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// m_aes is initialized from aes::Current() at construction, and UsesHardwareAes reports its
// hardware flag.
TCipher_Rijndael::TCipher_Rijndael() : TDECCipher(Sizes()), m_aes(aes::Current()) {}

const DECClassInfo& TCipher_Rijndael::ClassInfo()
{
    static const DECClassOf<TCipher_Rijndael> info("TCipher_Rijndael");
    return info;
}

void TCipher_Rijndael::DoInit(const void* key, std::int32_t size)
{
    // A shorter key is extended with zero bytes to the next AES key length.
    const int keyBytes = size <= 16 ? 16 : size <= 24 ? 24 : 32;
    // A 20-byte key is copied, zero-padded to 24 bytes and expanded as a 24-byte key. The schedule
    // is written into the user area over the key it reads.
    std::uint8_t* user = User();
    std::memset(user, 0, 32);
    if (size > 0)
        std::memcpy(user, key, static_cast<std::size_t>(size));
    // The round count from expand is needed by both block functions.
    m_rounds = m_aes.expand(user, keyBytes, user);
    // A new key invalidates any decryption schedule derived from the old one.
    m_decryptionScheduleReady = false;
}

void TCipher_Rijndael::DoEncode(const void* source, void* dest, std::int32_t)
{
    // Codes exactly one 16-byte block; the size argument is ignored.
    m_aes.encrypt(User(), m_rounds, static_cast<const std::uint8_t*>(source),
                  static_cast<std::uint8_t*>(dest));
}

void TCipher_Rijndael::DoDecode(const void* source, void* dest, std::int32_t)
{
    // The decryption schedule sits after the encryption schedule in the user area and is derived
    // from it on first use.
    if (!m_decryptionScheduleReady) {
        m_aes.derive(User(), m_rounds, User() + aes::kScheduleBytes);
        m_decryptionScheduleReady = true;
    }
    m_aes.decrypt(User() + aes::kScheduleBytes, m_rounds, static_cast<const std::uint8_t*>(source),
                  static_cast<std::uint8_t*>(dest));
}

bool TCipher_Rijndael::DoFeedbackXorBlocks(const std::uint8_t* source, std::uint8_t* dest,
                                           std::int32_t blocks, std::uint8_t* feedback, bool decoding)
{
    // Without the processor's AES instructions, CodeBlockFeedback codes every block itself.
    if (!m_aes.hardware)
        return false;
    aes::FeedbackXorBlocksHardware(User(), m_rounds, feedback, source, dest, static_cast<std::size_t>(blocks),
                                   decoding);
    return true;
}

} // namespace dec
