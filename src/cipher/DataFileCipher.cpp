#include "cipher/DataFileCipher.h"

#include "cipher/DECCipher.h"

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

} // namespace

std::size_t MaxDataFileKeyPhraseLength()
{
    return static_cast<std::size_t>(TCipher_Rijndael::Sizes().KeySize);
}

void EncryptDataStream(TDECStream& plain, TDECStream& dest, std::string keyPhrase)
{
    KeyPhraseGuard guard(keyPhrase);
    auto cipher = makeDataFileCipher(keyPhrase);
    plain.Seek(0);
    cipher->EncodeStream(plain, dest, plain.Size());
}

void DecryptDataStream(TDECStream& source, TDECStream& dest, std::string keyPhrase)
{
    KeyPhraseGuard guard(keyPhrase);
    auto cipher = makeDataFileCipher(keyPhrase);
    cipher->DecodeStream(source, dest, source.Size() - source.Position());
}

} // namespace dec
