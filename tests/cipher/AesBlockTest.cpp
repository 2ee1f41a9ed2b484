/*
 * Tests AES block coding in two layers: the bare block functions and key schedules, then the
 * TCipher_Rijndael object built on them. The portable functions run on every processor, and the
 * hardware ones join only where the processor has AES instructions. Both are checked against the
 * FIPS-197 examples, against OpenSSL on random keys and blocks, and against each other's key
 * schedules byte for byte. aes::SetPreferHardware is process-wide state that decides which
 * implementation a cipher made by MakeRijndael uses, so every test that changes it leaves it set
 * to true.
 */
#include "cipher/AesBlock.h"

#include "CipherTestHelpers.h"
#include "support/OpenSslReference.h"

#include <gtest/gtest.h>
#include <random>

using namespace testsupport;
namespace aes = dec::aes;

namespace {

// Holds both key schedules and the round count that one ExpandKey call produces.
struct Schedules
{
    std::uint8_t enc[aes::kScheduleBytes];
    std::uint8_t dec[aes::kScheduleBytes];
    int rounds;
};

Schedules expand(const Bytes& key)
{
    // Zero-initialised, so the schedule bytes that a shorter key leaves unused are defined.
    Schedules s{};
    s.rounds = aes::ExpandKey(key.data(), static_cast<int>(key.size()), {s.enc, s.dec});
    return s;
}

struct BlockImpl
{
    const char* name;
    aes::BlockFunction encrypt;
    aes::BlockFunction decrypt;
};

// The portable functions are always listed; the hardware ones are added only when the processor
// supports them, so the tests run anywhere.
std::vector<BlockImpl> implementations()
{
    std::vector<BlockImpl> list{{"portable", aes::EncryptBlockPortable, aes::DecryptBlockPortable}};
    if (aes::HardwareAvailable())
        list.push_back({"hardware", aes::EncryptBlockHardware, aes::DecryptBlockHardware});
    return list;
}

struct Fips197Vector
{
    const char* key;
    int rounds;
    const char* cipherText;
};

// One vector for each key length: 16, 24 and 32 bytes, giving 10, 12 and 14 rounds.
const Fips197Vector kAppendixC[] = {
    {"000102030405060708090a0b0c0d0e0f", 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 14,
     "8ea2b7ca516745bfeafc49904b496089"},
};

} // namespace

TEST(AesBlock, ReproducesFips197AppendixCInEveryImplementation)
{
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    for (const auto& impl : implementations()) {
        for (const auto& v : kAppendixC) {
            SCOPED_TRACE(std::string(impl.name) + " key " + v.key);
            const Schedules s = expand(FromHex(v.key));
            EXPECT_EQ(s.rounds, v.rounds);
            Bytes block(16);
            impl.encrypt(s.enc, s.rounds, plain.data(), block.data());
            EXPECT_EQ(ToHex(block), v.cipherText);
            // The same pointer is passed as input and output, which checks that decryption works
            // in place.
            impl.decrypt(s.dec, s.rounds, block.data(), block.data()); // in place
            EXPECT_EQ(ToHex(block), ToHex(plain));
        }
    }
}

TEST(AesBlock, AgreesWithOpenSslOnRandomKeysAndBlocks)
{
    // A fixed seed makes every run use the same keys and blocks.
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int> byte(0, 255);
    const auto randomBytes = [&](std::size_t n) {
        Bytes b(n);
        for (auto& x : b)
            x = static_cast<std::uint8_t>(byte(rng));
        return b;
    };
    for (int trial = 0; trial < 200; ++trial) {
        // Trials cycle through the key lengths: trial 0 uses 16 bytes, trial 1 uses 24 and trial 2
        // uses 32.
        const Bytes key = randomBytes(trial % 3 == 0 ? 16 : trial % 3 == 1 ? 24 : 32);
        const Bytes block = randomBytes(16);
        const Schedules s = expand(key);
        const Bytes expectedCipher = OpenSslAesBlock(key, block);
        const Bytes expectedPlain = OpenSslAesBlock(key, block, true);
        for (const auto& impl : implementations()) {
            Bytes out(16);
            impl.encrypt(s.enc, s.rounds, block.data(), out.data());
            ASSERT_EQ(ToHex(out), ToHex(expectedCipher)) << impl.name << " trial " << trial;
            // The random block itself is decrypted rather than the encrypted output, so each
            // direction is checked against OpenSSL on its own.
            impl.decrypt(s.dec, s.rounds, block.data(), out.data());
            ASSERT_EQ(ToHex(out), ToHex(expectedPlain)) << impl.name << " trial " << trial;
        }
    }
}

// For example, a 20-byte key gives 12 rounds and is padded with four zero bytes to 24, then
// compared with OpenSSL's AES on that padded key; a 0-byte key becomes sixteen zero bytes.
TEST(TCipher_Rijndael, RoundsFollowKeyLengthAndShortKeysAreZeroExtended)
{
    const Bytes block = Pattern(16, 7);
    for (int length = 0; length <= 32; ++length) {
        SCOPED_TRACE(length);
        const Bytes key = Pattern(static_cast<std::size_t>(length), 3);
        auto cipher = MakeRijndael(dec::TCipherMode::cmECBx, key, {});
        const int expectedRounds = length <= 16 ? 10 : length <= 24 ? 12 : 14;
        EXPECT_EQ(cipher->Rounds(), expectedRounds);

        Bytes extended = key;
        extended.resize(static_cast<std::size_t>(expectedRounds == 10   ? 16
                                                 : expectedRounds == 12 ? 24
                                                                        : 32),
                        0);
        EXPECT_EQ(ToHex(Encoded(*cipher, block)), ToHex(OpenSslAesBlock(extended, block)));
    }
}

// The preference is read when the object is built: the first object is made with it off and the
// second with it on, and UsesHardwareAes confirms which implementation each one took.
TEST(TCipher_Rijndael, HardwareAndPortableObjectsCodeAlike)
{
    if (!aes::HardwareAvailable())
        GTEST_SKIP() << "no AES instructions on this processor";
    const Bytes key = Pattern(32, 9);
    const Bytes message = Pattern(1000, 4);
    aes::SetPreferHardware(false);
    auto portable = MakeRijndael(dec::TCipherMode::cmCFSx, key, {}, 0xFF);
    aes::SetPreferHardware(true);
    auto hardware = MakeRijndael(dec::TCipherMode::cmCFSx, key, {}, 0xFF);
    ASSERT_FALSE(portable->UsesHardwareAes());
    ASSERT_TRUE(hardware->UsesHardwareAes());
    EXPECT_EQ(Encoded(*portable, message), Encoded(*hardware, message));
}

TEST(TCipher_Rijndael, SizesAndDataLayout)
{
    // The 480 user bytes plus the 16-byte vector, feedback and buffer, at offsets 0, 16 and 32,
    // make the 528-byte data size.
    const dec::CipherSizes sizes = dec::TCipher_Rijndael::Sizes();
    EXPECT_EQ(sizes.KeySize, 32);
    EXPECT_EQ(sizes.BlockSize, 16);
    EXPECT_EQ(sizes.BufferSize, 16);
    EXPECT_EQ(sizes.UserSize, 480);
    EXPECT_FALSE(sizes.UserSave);
    dec::TCipher_Rijndael cipher;
    EXPECT_EQ(cipher.DataSize(), 528);
    EXPECT_EQ(cipher.State(), dec::CipherState::New);
    EXPECT_EQ(cipher.Mode(), dec::TCipherMode::cmCTSx);
    EXPECT_EQ(cipher.Vector(), cipher.Data());
    EXPECT_EQ(cipher.Feedback(), cipher.Data() + 16);
    EXPECT_EQ(cipher.Buffer(), cipher.Data() + 32);
}

namespace {

struct ExpansionVector
{
    const char* key;
    const char* lastWord; // the schedule's last word
};

// The worked key expansions of FIPS-197 Appendix A.
const ExpansionVector kAppendixA[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c", "b6630ca6"},
    {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", "01002202"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "706c631e"},
};

} // namespace

// The portable expansion is checked against the last word of each worked example; the word's
// offset, 16 * (rounds + 1) - 4, is 172 for 10 rounds.
TEST(AesBlock, KeyExpansionsOfBothImplementationsAgreeByteForByte)
{
    for (const auto& v : kAppendixA) {
        SCOPED_TRACE(v.key);
        const Bytes key = FromHex(v.key);
        std::uint8_t enc[aes::kScheduleBytes];
        const int rounds = aes::ExpandEncryptionKeyPortable(key.data(), static_cast<int>(key.size()), enc);
        EXPECT_EQ(ToHex(Bytes(enc + 16 * (rounds + 1) - 4, enc + 16 * (rounds + 1))), v.lastWord);
    }
    if (!aes::HardwareAvailable())
        GTEST_SKIP() << "no AES instructions on this processor";

    std::mt19937 rng(4711);
    for (int keyBytes : {16, 24, 32}) {
        for (int trial = 0; trial < 50; ++trial) {
            SCOPED_TRACE(std::to_string(keyBytes) + " bytes, trial " + std::to_string(trial));
            Bytes key(static_cast<std::size_t>(keyBytes));
            for (auto& b : key)
                b = static_cast<std::uint8_t>(rng());
            // Zeroed so that the bytes beyond the used length are defined; only the used bytes are
            // compared.
            std::uint8_t portable[2][aes::kScheduleBytes] = {}, hardware[2][aes::kScheduleBytes] = {};
            const int rounds = aes::ExpandEncryptionKeyPortable(key.data(), keyBytes, portable[0]);
            ASSERT_EQ(aes::ExpandEncryptionKeyHardware(key.data(), keyBytes, hardware[0]), rounds);
            aes::DeriveDecryptionKeyPortable(portable[0], rounds, portable[1]);
            aes::DeriveDecryptionKeyHardware(hardware[0], rounds, hardware[1]);
            // That is 176, 208 or 240 bytes for 10, 12 or 14 rounds.
            const std::size_t used = 16 * static_cast<std::size_t>(rounds + 1);
            ASSERT_EQ(ToHex(hardware[0], used), ToHex(portable[0], used));
            ASSERT_EQ(ToHex(hardware[1], used), ToHex(portable[1], used));
        }
    }
}

TEST(TCipher_Rijndael, DecipheringFollowsEachNewKey)
{
    // The decryption schedule is made when first needed; a new key must not leave the old one.
    const Bytes first = Pattern(32, 1), second = Pattern(24, 2), block = Pattern(16, 3);
    for (bool hardware : {false, true}) {
        if (hardware && !aes::HardwareAvailable())
            continue;
        SCOPED_TRACE(hardware ? "hardware" : "portable");
        aes::SetPreferHardware(hardware);
        auto cipher = MakeRijndael(dec::TCipherMode::cmECBx, first, {});
        // The preference is restored right after construction; the cipher keeps the implementation
        // it was built with.
        aes::SetPreferHardware(true);
        EXPECT_EQ(ToHex(Decoded(*cipher, block)), ToHex(OpenSslAesBlock(first, block, true)));
        // Rekeying with a 24-byte key and no vector: the next decode must use this key's
        // decryption schedule, not the one derived for the first key.
        cipher->InitRaw(second.data(), static_cast<std::int32_t>(second.size()), nullptr, 0, 0);
        EXPECT_EQ(ToHex(Decoded(*cipher, block)), ToHex(OpenSslAesBlock(second, block, true)));
        // Forward-only coding first, then a mode that deciphers blocks, under the same key.
        cipher->InitRaw(first.data(), static_cast<std::int32_t>(first.size()), nullptr, 0, 0);
        // cmCFSx coding uses only the encryption direction, so the ECB decode after it is the
        // first step under this key that needs the decryption schedule.
        cipher->SetMode(dec::TCipherMode::cmCFSx);
        Encoded(*cipher, block);
        cipher->SetMode(dec::TCipherMode::cmECBx);
        EXPECT_EQ(ToHex(Decoded(*cipher, block)), ToHex(OpenSslAesBlock(first, block, true)));
    }
}
