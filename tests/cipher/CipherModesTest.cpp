/*
 * Checks the Rijndael cipher's chaining modes against the SP 800-38A AES-128 vectors and against
 * each other. The vector test codes a prefix of the shared plaintext with each listed mode and
 * compares hex in both directions. The other tests build fresh ciphers through MakeRijndael and
 * compare split calls, in-place calls and hand-built reference blocks from OpenSslAesBlock.
 * Several tests also read State after coding, so mode behaviour is tied to the state rules: a
 * partial tail in CBC or CTS leaves the cipher Padded, ECB raises on one, and an empty call moves
 * only some modes out of Initialized.
 */
#include "CipherTestHelpers.h"
#include "support/OpenSslReference.h"

#include <gtest/gtest.h>

using namespace testsupport;
using dec::CipherState;
using dec::TCipherMode;

namespace {

// NIST SP 800-38A, appendix F, AES-128.
const Bytes kKey = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kIv = FromHex("000102030405060708090a0b0c0d0e0f");
const Bytes kPlain = FromHex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
                             "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");

// One row per mode. When usesIv is false the cipher gets an empty IV. length is how many plaintext
// bytes are coded, so the CFB8 row codes only 18 of the 64 bytes. cipherText is the expected hex
// of exactly that prefix.
struct NistCase
{
    TCipherMode mode;
    bool usesIv;
    std::size_t length;
    const char* cipherText;
};

const NistCase kNistCases[] = {
    {TCipherMode::cmECBx, false, 64,
     "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
     "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
    {TCipherMode::cmCBCx, true, 64,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {TCipherMode::cmCFB8, true, 18, "3b79424c9c0dd436bace9e0ed4586a4f32b9"},
    {TCipherMode::cmCFBx, true, 64,
     "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
     "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"},
    {TCipherMode::cmOFBx, true, 64,
     "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
     "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e"},
};

} // namespace

TEST(CipherModes, StandardModesReproduceSp80038aVectors)
{
    for (const auto& c : kNistCases) {
        SCOPED_TRACE(dec::CipherModeName(c.mode));
        const Bytes plain(kPlain.begin(), kPlain.begin() + static_cast<std::ptrdiff_t>(c.length));
        const Bytes iv = c.usesIv ? kIv : Bytes{};
        // Encoding and decoding use separate objects because each object carries its own feedback.
        // One object also refuses to switch direction until Done is called.
        auto encoder = MakeRijndael(c.mode, kKey, iv);
        EXPECT_EQ(ToHex(Encoded(*encoder, plain)), c.cipherText);
        auto decoder = MakeRijndael(c.mode, kKey, iv);
        EXPECT_EQ(ToHex(Decoded(*decoder, FromHex(c.cipherText))), ToHex(plain));
    }
}

TEST(CipherModes, EveryModeRoundTripsInPlace)
{
    const Bytes key = Pattern(32, 5);
    const Bytes iv = Pattern(16, 6);
    const Bytes message = Pattern(80, 2); // whole blocks, so the chained modes are not padded
    // Casts each integer from 0 to 8 to a TCipherMode, so this loop depends on those values being
    // valid enumerators.
    for (int m = 0; m <= 8; ++m) {
        const auto mode = static_cast<TCipherMode>(m);
        SCOPED_TRACE(dec::CipherModeName(mode));
        Bytes data = message;
        // Source and destination are the same pointer, so each mode must cope with coding in
        // place. The decoder is a new object, so its feedback starts again from the IV.
        MakeRijndael(mode, key, iv)->Encode(data.data(), data.data(), 80);
        // Without this check, a mode that left the data unchanged would still pass the round trip.
        EXPECT_NE(data, message);
        MakeRijndael(mode, key, iv)->Decode(data.data(), data.data(), 80);
        EXPECT_EQ(data, message);
    }
}

TEST(CipherModes, ByteContinuingModesDoNotDependOnSplitPoints)
{
    const Bytes key = Pattern(24, 8);
    const Bytes iv = Pattern(16, 9);
    const Bytes message = Pattern(70, 3);
    const TCipherMode modes[] = {TCipherMode::cmCFB8, TCipherMode::cmCFBx, TCipherMode::cmOFB8,
                                 TCipherMode::cmOFBx, TCipherMode::cmCFS8, TCipherMode::cmCFSx};
    // The cuts fall just before, on and just after the 16-byte block edge, plus multi-cut
    // sequences. Every sequence sums to at most 70, so the remainder is never negative.
    const std::vector<std::vector<std::size_t>> splits = {{3}, {15}, {16}, {17}, {1, 1, 30}, {5, 16, 16, 3}};
    for (auto mode : modes) {
        const Bytes whole = Encoded(*MakeRijndael(mode, key, iv), message);
        for (const auto& cuts : splits) {
            SCOPED_TRACE(std::string(dec::CipherModeName(mode)) + " first cut " + std::to_string(cuts[0]));
            auto encoder = MakeRijndael(mode, key, iv);
            auto decoder = MakeRijndael(mode, key, iv);
            Bytes cipherText(message.size()), plainText(message.size());
            std::size_t at = 0;
            for (std::size_t cut : cuts) {
                encoder->Encode(message.data() + at, cipherText.data() + at, static_cast<std::int32_t>(cut));
                // The decoder works on the one-call ciphertext, not on the split encoder's output,
                // so an encode fault cannot hide a matching decode fault.
                decoder->Decode(whole.data() + at, plainText.data() + at, static_cast<std::int32_t>(cut));
                at += cut;
            }
            // The remainder goes out in a last call; for cuts {5, 16, 16, 3} that is 70 - 40 = 30
            // bytes.
            const auto rest = static_cast<std::int32_t>(message.size() - at);
            encoder->Encode(message.data() + at, cipherText.data() + at, rest);
            decoder->Decode(whole.data() + at, plainText.data() + at, rest);
            EXPECT_EQ(cipherText, whole);
            EXPECT_EQ(plainText, message);
        }
    }
}

TEST(CipherModes, CbcTailIsCodedWithCfb8RuleAndPadsTheMessage)
{
    // 20 bytes gives one whole block plus a 4-byte tail, which drives the cipher to Padded.
    const Bytes message = Pattern(20, 4);
    auto cipher = MakeRijndael(TCipherMode::cmCBCx, kKey, kIv);
    const Bytes out = Encoded(*cipher, message);
    EXPECT_EQ(cipher->State(), CipherState::Padded);

    // The first block is plain CBC; the tail continues with CFB8 from the first cipher block.
    const Bytes firstBlock(out.begin(), out.begin() + 16);
    EXPECT_EQ(ToHex(firstBlock), ToHex(Encoded(*MakeRijndael(TCipherMode::cmCBCx, kKey, kIv),
                                               Bytes(message.begin(), message.begin() + 16))));
    const Bytes tail(message.begin() + 16, message.end());
    // The 4 tail bytes must equal a fresh CFB8 encoding whose IV is the first cipher block.
    EXPECT_EQ(ToHex(Bytes(out.begin() + 16, out.end())),
              ToHex(Encoded(*MakeRijndael(TCipherMode::cmCFB8, kKey, firstBlock), tail)));

    // The inner catch checks the message text and then rethrows, so EXPECT_THROW still sees the
    // exception type.
    EXPECT_THROW(
        {
            try {
                Encoded(*cipher, message);
            } catch (const dec::EDECException& e) {
                EXPECT_STREQ(e.what(), "Cipher has already been padded, cannot process message");
                throw;
            }
        },
        dec::EDECException);
    // The refused call leaves the state Padded, so no further message data can follow.
    EXPECT_EQ(cipher->State(), CipherState::Padded);

    auto decoder = MakeRijndael(TCipherMode::cmCBCx, kKey, kIv);
    EXPECT_EQ(Decoded(*decoder, out), message);
}

TEST(CipherModes, CtsChainsToFeedbackXorCipherBlock)
{
    // 48 bytes is three whole blocks, so CTS applies no tail handling here.
    const Bytes message = Pattern(48, 6);
    const Bytes cbc = Encoded(*MakeRijndael(TCipherMode::cmCBCx, kKey, kIv), message);
    const Bytes cts = Encoded(*MakeRijndael(TCipherMode::cmCTSx, kKey, kIv), message);
    EXPECT_EQ(ToHex(Bytes(cts.begin(), cts.begin() + 16)), ToHex(Bytes(cbc.begin(), cbc.begin() + 16)));

    // Second block: E(P1 xor F1) with F1 = IV xor C0, computed with the reference block function.
    Bytes input(16);
    // Builds the second block's cipher input by hand as P1 xor IV xor C0, then checks it against
    // one reference AES block.
    for (int k = 0; k < 16; ++k)
        input[k] = message[16 + k] ^ kIv[k] ^ cts[k];
    EXPECT_EQ(ToHex(Bytes(cts.begin() + 16, cts.begin() + 32)), ToHex(OpenSslAesBlock(kKey, input)));

    // A message handed over at block boundaries gives the same bytes as one call.
    auto split = MakeRijndael(TCipherMode::cmCTSx, kKey, kIv);
    // The split falls on a block edge; both pieces must join to the same bytes as the single call.
    Bytes pieces = Encoded(*split, Bytes(message.begin(), message.begin() + 16));
    const Bytes second = Encoded(*split, Bytes(message.begin() + 16, message.end()));
    pieces.insert(pieces.end(), second.begin(), second.end());
    EXPECT_EQ(pieces, cts);

    // A tail pads the message and decodes back.
    const Bytes odd = Pattern(21, 2);
    auto encoder = MakeRijndael(TCipherMode::cmCTSx, kKey, kIv);
    const Bytes coded = Encoded(*encoder, odd);
    EXPECT_EQ(encoder->State(), CipherState::Padded);
    EXPECT_EQ(Decoded(*MakeRijndael(TCipherMode::cmCTSx, kKey, kIv), coded), odd);
}

TEST(CipherModes, EcbCodesBlocksAloneAndRefusesAPartialTail)
{
    // Two identical 16-byte blocks; equal output halves show ECB chains nothing between blocks.
    const Bytes twice = FromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    const Bytes out = Encoded(*MakeRijndael(TCipherMode::cmECBx, kKey, {}), twice);
    EXPECT_EQ(ToHex(Bytes(out.begin(), out.begin() + 16)), ToHex(Bytes(out.begin() + 16, out.end())));

    auto cipher = MakeRijndael(TCipherMode::cmECBx, kKey, {});
    const Bytes message = Pattern(17, 1);
    // Filling the destination with 0xEE makes any write to byte 16 visible.
    Bytes dest(17, 0xEE);
    try {
        cipher->Encode(message.data(), dest.data(), 17);
        FAIL() << "a 17-byte message was accepted";
    } catch (const dec::EDECException& e) {
        EXPECT_STREQ(e.what(), "Message length for cmECBx must be a multiple of 16 bytes");
    }
    // The whole first block is coded before the tail is refused: the state becomes Padded, bytes 0
    // to 15 match one AES block, and byte 16 still holds the sentinel.
    EXPECT_EQ(cipher->State(), CipherState::Padded);
    EXPECT_EQ(ToHex(Bytes(dest.begin(), dest.begin() + 16)),
              ToHex(OpenSslAesBlock(kKey, Bytes(message.begin(), message.begin() + 16))));
    EXPECT_EQ(dest[16], 0xEE);
}

TEST(CipherModes, OutputFeedbackModesAreTheirOwnInverse)
{
    // 37 bytes is not a block multiple, so partial-block keystream use is covered as well.
    const Bytes message = Pattern(37, 8);
    for (auto mode : {TCipherMode::cmOFBx, TCipherMode::cmOFB8}) {
        SCOPED_TRACE(dec::CipherModeName(mode));
        const Bytes coded = Encoded(*MakeRijndael(mode, kKey, kIv), message);
        // Encoding the ciphertext again with a fresh cipher must give back the message, since the
        // keystream does not depend on the data.
        EXPECT_EQ(Encoded(*MakeRijndael(mode, kKey, kIv), coded), message);
    }
}

TEST(CipherModes, Cfb8DecodingSpreadsAChangedByteOverSixteenMore)
{
    const Bytes message = Pattern(40, 3);
    Bytes coded = Encoded(*MakeRijndael(TCipherMode::cmCFB8, kKey, kIv), message);
    // Flips one bit of cipher byte 5.
    coded[5] ^= 0x01;
    const Bytes decoded = Decoded(*MakeRijndael(TCipherMode::cmCFB8, kKey, kIv), coded);
    for (std::size_t p = 0; p < message.size(); ++p) {
        // Bytes 5 to 21 can be affected: byte 5 directly, then 16 more while the altered cipher
        // byte sits in the feedback register. From byte 22 on, decoding recovers.
        const bool touched = p >= 5 && p <= 21;
        if (p == 5) {
            EXPECT_EQ(decoded[p], message[p] ^ 0x01);
        } else if (!touched) {
            EXPECT_EQ(decoded[p], message[p]) << "byte " << p;
        }
    }
    // Only the 16-byte span 6 to 21 is required to differ as a whole; single bytes in it may still
    // match by chance.
    EXPECT_NE(Bytes(decoded.begin() + 6, decoded.begin() + 22),
              Bytes(message.begin() + 6, message.begin() + 22));
}

TEST(CipherModes, EmptyCallsSetStateOnlyWhereTheModeSaysSo)
{
    struct Case
    {
        TCipherMode mode;
        CipherState after;
    };
    const Case cases[] = {{TCipherMode::cmCFB8, CipherState::Encoding},
                          {TCipherMode::cmCFSx, CipherState::Encoding},
                          {TCipherMode::cmCBCx, CipherState::Encoding},
                          {TCipherMode::cmECBx, CipherState::Initialized}};
    for (const auto& c : cases) {
        SCOPED_TRACE(dec::CipherModeName(c.mode));
        auto cipher = MakeRijndael(c.mode, kKey, kIv);
        // A zero-length call with null pointers. The table expects CFB8, CFSx and CBCx to enter
        // Encoding while ECB stays Initialized.
        cipher->Encode(nullptr, nullptr, 0);
        EXPECT_EQ(cipher->State(), c.after);
    }
}
