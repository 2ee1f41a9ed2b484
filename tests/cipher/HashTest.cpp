/*
 * Checks the SHA-384 and SHA-512 classes against published example digests and against OpenSSL.
 * Messages are fed whole or in fixed-size chunks. digestHex runs Init, one Update per chunk and
 * Done, then hex-encodes DigestText. Other tests check the refusal of data before Init, the
 * reported sizes, and the effect of a different padding byte.
 */
#include "cipher/DECHash.h"
#include "support/HexBytes.h"
#include "support/OpenSslReference.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

template <class Hash>
std::string digestHex(const std::string& message, std::size_t chunk = 0)
{
    Hash hash;
    hash.Init();
    // Chunk 0 means one Update with the whole message. An empty message gets no Update call at
    // all.
    if (chunk == 0)
        chunk = message.size() + 1;
    for (std::size_t at = 0; at < message.size(); at += chunk)
        hash.Update(message.data() + at, static_cast<std::int32_t>(std::min(chunk, message.size() - at)));
    hash.Done();
    const std::string digest = hash.DigestText();
    // DigestText returns raw digest bytes in a std::string, so they are hex-encoded here.
    return ToHex(reinterpret_cast<const std::uint8_t*>(digest.data()), digest.size());
}

const std::string kTwoBlockMessage = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                                     "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

} // namespace

TEST(Sha2, ReproducesFips180Examples)
{
    EXPECT_EQ(
        digestHex<dec::THash_SHA384>("abc"),
        "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7");
    EXPECT_EQ(digestHex<dec::THash_SHA512>("abc"),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    EXPECT_EQ(
        digestHex<dec::THash_SHA384>(kTwoBlockMessage),
        "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039");
    EXPECT_EQ(digestHex<dec::THash_SHA512>(kTwoBlockMessage),
              "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
              "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909");
    const std::string million(1000000, 'a');
    EXPECT_EQ(digestHex<dec::THash_SHA512>(million, 999),
              "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
              "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b");
}

TEST(Sha2, AgreesWithOpenSslAcrossPaddingBoundariesAndSplits)
{
    // Lengths around the 128-byte block: 111 bytes still fit the 0x80 byte and the 16-byte length
    // field in one block, while 112 needs another. 239 and 240 repeat that edge one block later.
    for (std::size_t length : {0u, 1u, 111u, 112u, 127u, 128u, 129u, 239u, 240u, 1000u}) {
        std::string message(length, '\0');
        // Byte values i * 31 + 7 are truncated to char, so the message covers many byte values and
        // includes zeros.
        for (std::size_t i = 0; i < length; ++i)
            message[i] = static_cast<char>(i * 31 + 7);
        const Bytes bytes(message.begin(), message.end());
        for (std::size_t chunk : {0u, 1u, 17u, 128u}) {
            SCOPED_TRACE(std::to_string(length) + " bytes in chunks of " + std::to_string(chunk));
            EXPECT_EQ(digestHex<dec::THash_SHA384>(message, chunk), ToHex(OpenSslSha384(bytes)));
            EXPECT_EQ(digestHex<dec::THash_SHA512>(message, chunk), ToHex(OpenSslSha512(bytes)));
        }
    }
}

TEST(Sha2, UpdateBeforeSetUpAndSizes)
{
    dec::THash_SHA512 hash;
    // A zero-length Update before Init is accepted; a one-byte Update raises.
    EXPECT_NO_THROW(hash.Update("x", 0));
    try {
        hash.Update("x", 1);
        FAIL() << "an update before set-up was accepted";
    } catch (const dec::EDECException& e) {
        EXPECT_STREQ(e.what(), "Hash must be initialized");
    }
    EXPECT_EQ(hash.DigestSize(), 64);
    EXPECT_EQ(hash.BlockSize(), 128);
    EXPECT_EQ(dec::THash_SHA384().DigestSize(), 48);
}

TEST(Sha2, AnotherPaddingByteChangesTheDigest)
{
    dec::THash_SHA512 standard, custom;
    standard.Init();
    custom.Init();
    // Changing the padding byte from its default 0x80 must change the digest, which shows the byte
    // is used in the final padding.
    custom.SetPaddingByte(0x01);
    standard.Update("abc", 3);
    custom.Update("abc", 3);
    standard.Done();
    custom.Done();
    EXPECT_NE(standard.DigestText(), custom.DigestText());
    EXPECT_EQ(standard.PaddingByte(), 0x80);
}
