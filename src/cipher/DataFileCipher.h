// How the data file is enciphered: Rijndael in cmCFSx under a key phrase, an empty vector and the
// filler 0xFF. The cipher text is exactly as long as the plain text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace dec {

// The key phrase that every data file written so far is enciphered with. It is only the default
// of the store's setting; nothing else should name it.
inline constexpr char kDefaultDataFileKeyPhrase[] = "WalkUponTheGreenHillsAtDawn";

// The longest key phrase the data file's cipher takes: one byte per character, at most as many
// as the cipher's key has. A longer one makes both calls below throw EDECException.
std::size_t MaxDataFileKeyPhraseLength();

// Enciphers or deciphers the data file's whole text (what follows its header), overwriting it.
// keyPhrase is taken one byte per character and wiped before returning.
void EncryptDataInPlace(std::uint8_t* data, std::size_t size, std::string keyPhrase);
void DecryptDataInPlace(std::uint8_t* data, std::size_t size, std::string keyPhrase);
// As DecryptDataInPlace, the text cut into up to `parts` runs of whole blocks, each deciphered on
// a thread of its own: a block's plain text depends only on the cipher text before it.
void DecryptDataInPlaceInParts(std::uint8_t* data, std::size_t size, std::string keyPhrase,
                               std::size_t parts);

class TCipher_Rijndael;

// Enciphers the data file's text in pieces of any length, one after the other, as it is being
// made: together they come out exactly as the whole text through EncryptDataInPlace.
class DataFileEncipherer
{
public:
    // keyPhrase as for EncryptDataInPlace; wiped before returning.
    explicit DataFileEncipherer(std::string keyPhrase);
    ~DataFileEncipherer();
    DataFileEncipherer(const DataFileEncipherer&) = delete;
    DataFileEncipherer& operator=(const DataFileEncipherer&) = delete;

    void EncipherInPlace(std::uint8_t* data, std::size_t size);

private:
    std::unique_ptr<TCipher_Rijndael> m_cipher;
};

} // namespace dec
