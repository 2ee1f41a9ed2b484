#include "cipher/DataFileCipher.h"

#include "cipher/DECCipher.h"
#include "platform/WorkInParts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace dec {
namespace {

class KeyPhraseGuard
{
public:
    explicit KeyPhraseGuard(std::string& phrase) : m_phrase(phrase) {}
    ~KeyPhraseGuard() { WipeString(m_phrase); }
    KeyPhraseGuard(const KeyPhraseGuard&) = delete;
    KeyPhraseGuard& operator=(const KeyPhraseGuard&) = delete;

private:
    std::string& m_phrase;
};

std::unique_ptr<TCipher_Rijndael> makeDataFileCipher(const std::string& keyPhrase)
{
    auto cipher = std::make_unique<TCipher_Rijndael>();
    cipher->SetMode(TCipherMode::cmCFSx);
    cipher->Init(keyPhrase, std::string(), 0xFF);
    return cipher;
}

// The cipher codes at most an int32's worth of bytes per call. Whole blocks per piece keep the
// feedback running on across pieces exactly as through one call.
constexpr std::size_t kPieceSize = std::size_t{1} << 24;

template <typename Coder>
void codeInPieces(std::uint8_t* data, std::size_t size, Coder code)
{
    for (std::size_t done = 0; done < size;) {
        const std::size_t piece = std::min(kPieceSize, size - done);
        code(data + done, static_cast<std::int32_t>(piece));
        done += piece;
    }
}

} // namespace

std::size_t MaxDataFileKeyPhraseLength()
{
    return static_cast<std::size_t>(TCipher_Rijndael::Sizes().KeySize);
}

DataFileEncipherer::DataFileEncipherer(std::string keyPhrase)
{
    KeyPhraseGuard guard(keyPhrase);
    m_cipher = makeDataFileCipher(keyPhrase);
}

DataFileEncipherer::~DataFileEncipherer() = default;

void DataFileEncipherer::EncipherInPlace(std::uint8_t* data, std::size_t size)
{
    codeInPieces(data, size,
                 [this](std::uint8_t* piece, std::int32_t n) { m_cipher->Encode(piece, piece, n); });
}

void EncryptDataInPlace(std::uint8_t* data, std::size_t size, std::string keyPhrase)
{
    DataFileEncipherer(std::move(keyPhrase)).EncipherInPlace(data, size);
}

void DecryptDataInPlace(std::uint8_t* data, std::size_t size, std::string keyPhrase)
{
    KeyPhraseGuard guard(keyPhrase);
    auto cipher = makeDataFileCipher(keyPhrase);
    codeInPieces(data, size,
                 [&cipher](std::uint8_t* piece, std::int32_t n) { cipher->Decode(piece, piece, n); });
}

void DecryptDataInPlaceInParts(std::uint8_t* data, std::size_t size, std::string keyPhrase, std::size_t parts)
{
    KeyPhraseGuard guard(keyPhrase);
    constexpr std::size_t kBlock = 16;
    const std::size_t blocks = size / kBlock;
    parts = std::clamp<std::size_t>(parts, 1, std::max<std::size_t>(blocks, 1));
    // Part p starts at a block boundary; the last one takes what is left, a part block too.
    std::vector<std::size_t> starts(parts + 1);
    for (std::size_t part = 0; part < parts; ++part)
        starts[part] = blocks * part / parts * kBlock;
    starts[parts] = size;
    // The feedback after a block is the first feedback with every cipher block so far xor'ed in.
    // Deciphering, as a first block, the xor of the cipher blocks before a part leaves a fresh
    // cipher's feedback where it is when that part begins. The xors are all taken before any part
    // is deciphered where it lies.
    std::vector<std::array<std::uint8_t, kBlock>> before(parts);
    {
        std::vector<std::array<std::uint8_t, kBlock>> within(parts);
        const auto xorBlocks = [data, &starts, &within](std::size_t part) {
            std::uint64_t lanes[2] = {0, 0};
            for (std::size_t at = starts[part]; at < starts[part + 1]; at += kBlock) {
                std::uint64_t block[2];
                std::memcpy(block, data + at, kBlock);
                lanes[0] ^= block[0];
                lanes[1] ^= block[1];
            }
            std::memcpy(within[part].data(), lanes, kBlock);
        };
        // Every part but the last is followed by one.
        RunInParts(parts - 1, xorBlocks);
        before[0].fill(0);
        for (std::size_t part = 1; part < parts; ++part) {
            for (std::size_t k = 0; k < kBlock; ++k)
                before[part][k] = static_cast<std::uint8_t>(before[part - 1][k] ^ within[part - 1][k]);
        }
        SecureFill(within.data(), within.size() * kBlock, 0);
    }
    const auto decipherPart = [data, &starts, &before, &keyPhrase](std::size_t part) {
        auto cipher = makeDataFileCipher(keyPhrase);
        if (part > 0) {
            std::array<std::uint8_t, kBlock> ignored{};
            cipher->Decode(before[part].data(), ignored.data(), kBlock);
            SecureFill(ignored.data(), kBlock, 0);
        }
        codeInPieces(data + starts[part], starts[part + 1] - starts[part],
                     [&cipher](std::uint8_t* piece, std::int32_t n) { cipher->Decode(piece, piece, n); });
    };
    RunInParts(parts, decipherPart);
    SecureFill(before.data(), before.size() * kBlock, 0);
}

} // namespace dec
