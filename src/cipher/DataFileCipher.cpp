#include "cipher/DataFileCipher.h"

#include "cipher/DECCipher.h"

#include <algorithm>
#include <utility>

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

} // namespace dec
