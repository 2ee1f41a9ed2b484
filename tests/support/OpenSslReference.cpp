/*
 * Computes reference results with OpenSSL: a single raw AES block, a feedback mode built from that
 * block function, and SHA-384 and SHA-512 digests. Tests compare the project's cipher library
 * against these results. Each call stands alone and keeps no state between calls.
 */
#include "support/OpenSslReference.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <stdexcept>

namespace testsupport {

Bytes OpenSslAesBlock(const Bytes& key, const Bytes& block, bool decrypt)
{
    // The key length alone selects the AES variant; any other length leaves type null.
    const EVP_CIPHER* type = key.size() == 16   ? EVP_aes_128_ecb()
                             : key.size() == 24 ? EVP_aes_192_ecb()
                             : key.size() == 32 ? EVP_aes_256_ecb()
                                                : nullptr;
    if (type == nullptr || block.size() != 16)
        throw std::invalid_argument("AES needs a 16, 24 or 32 byte key and a 16 byte block");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    // Twice a block, more than EVP_CipherUpdate may write for one block; it is cut to 16 after the
    // call.
    Bytes out(32);
    int written = 0;
    // Padding is off, so the single 16-byte update gives exactly 16 bytes and no final call is
    // needed. Any step that fails, or a short output, throws.
    if (EVP_CipherInit_ex(ctx.get(), type, nullptr, key.data(), nullptr, decrypt ? 0 : 1) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), out.data(), &written, block.data(), 16) != 1 || written != 16)
        throw std::runtime_error("OpenSSL AES failed");
    out.resize(16);
    return out;
}

Bytes OpenSslFeedbackXorEncode(const Bytes& key, const Bytes& plain)
{
    // The first feedback block is the encryption of sixteen 0xFF bytes.
    Bytes feedback = OpenSslAesBlock(key, Bytes(16, 0xFF));
    Bytes out;
    out.reserve(plain.size());
    // Goes through the input 16 bytes at a time. A short last block uses only the leading
    // key-stream bytes and feeds back only those: 20 bytes of input take two key streams and give
    // 16 + 4 bytes.
    for (std::size_t start = 0; start < plain.size(); start += 16) {
        const Bytes keyStream = OpenSslAesBlock(key, feedback);
        for (std::size_t k = 0; k < 16 && start + k < plain.size(); ++k) {
            const std::uint8_t c = plain[start + k] ^ keyStream[k];
            out.push_back(c);
            // Each ciphertext byte is xored into the feedback at its own position, and the next
            // block's key stream is the encryption of the result.
            feedback[k] ^= c;
        }
    }
    return out;
}

Bytes OpenSslSha384(const Bytes& message)
{
    // 48 bytes.
    Bytes digest(SHA384_DIGEST_LENGTH);
    SHA384(message.data(), message.size(), digest.data());
    return digest;
}

Bytes OpenSslSha512(const Bytes& message)
{
    // 64 bytes.
    Bytes digest(SHA512_DIGEST_LENGTH);
    SHA512(message.data(), message.size(), digest.data());
    return digest;
}

} // namespace testsupport
