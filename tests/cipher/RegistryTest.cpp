/*
 * Checks the class registry and the small helpers around it: the CRC-32 step and the class
 * identities built on it, one-time registration that refuses a second class with a taken identity,
 * creation of objects through their class info, folding bytes into the random seed, and the copy
 * format. The tests share the registry's process-wide list, so the registration test compares the
 * list against a snapshot rather than counting entries.
 */
#include "cipher/DECCipher.h"
#include "cipher/DECFmt.h"
#include "cipher/DECHash.h"
#include "cipher/DECRegistry.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A class from elsewhere that happens to carry a registered class's name, and so its identity.
class NamedLikeRijndael final : public dec::DECClassInfo
{
public:
    // The name is all it shares with the registered cipher, which is enough for the registry to
    // treat it as the same identity.
    NamedLikeRijndael() : dec::DECClassInfo("TCipher_Rijndael") {}
    std::unique_ptr<dec::TDECObject> Create() const override { return nullptr; }
};

} // namespace

TEST(Registry, CrcAndIdentities)
{
    // The first call applies no preset or final inversion of its own; the second adds both by
    // hand, so a caller wanting the usual checksum must pass 0xFFFFFFFF and invert the result.
    EXPECT_EQ(dec::UpdateCRC32(0, "abc", 3), 0xCA6598D0u);
    EXPECT_EQ(dec::UpdateCRC32(0xFFFFFFFF, "abc", 3) ^ 0xFFFFFFFFu, 0x352441C2u);
    EXPECT_EQ(dec::ClassIdentity(dec::TCipher_Rijndael::ClassInfo()), 0xAF84A726u);
    EXPECT_EQ(dec::ClassIdentity(dec::THash_SHA512::ClassInfo()), 0x4F4BC211u);
}

TEST(Registry, RegistersOnceAndRefusesAnotherClassWithTheSameIdentity)
{
    dec::RegisterDECClass(dec::THash_SHA512::ClassInfo());
    dec::RegisterDECClass(dec::TCipher_Rijndael::ClassInfo());
    // Both classes may already be registered by earlier tests, so the snapshot is taken after
    // these first calls and the repeats must leave it equal.
    const auto before = dec::RegisteredDECClasses();
    dec::RegisterDECClass(dec::TCipher_Rijndael::ClassInfo());
    dec::RegisterDECClass(dec::THash_SHA512::ClassInfo());
    EXPECT_EQ(dec::RegisteredDECClasses(), before);
    const auto sha = std::find(before.begin(), before.end(), &dec::THash_SHA512::ClassInfo());
    const auto aes = std::find(before.begin(), before.end(), &dec::TCipher_Rijndael::ClassInfo());
    ASSERT_NE(sha, before.end());
    // The hash was registered before the cipher here, so the list keeps the order of first
    // registration.
    EXPECT_LT(sha, aes);

    NamedLikeRijndael impostor;
    try {
        dec::RegisterDECClass(impostor);
        FAIL() << "a second class with the same identity was registered";
    } catch (const dec::EDECException& e) {
        EXPECT_STREQ(e.what(),
                     "Another class \"TCipher_Rijndael\" with the same identity as \"TCipher_Rijndael\" "
                     "has already been registered.");
    }
    // A refused registration leaves no partial entry behind.
    EXPECT_EQ(dec::RegisteredDECClasses(), before);
}

TEST(Registry, ClassReferencesCreateInstancesOfTheirClass)
{
    auto object = dec::TCipher_Rijndael::ClassInfo().Create();
    ASSERT_NE(object, nullptr);
    // The created object reports the very class info instance that made it, compared by address.
    EXPECT_EQ(&object->ClassType(), &dec::TCipher_Rijndael::ClassInfo());
    EXPECT_NE(dynamic_cast<dec::TCipher_Rijndael*>(object.get()), nullptr);
}

TEST(Registry, SeedRandomFoldsBytesFromLastToFirst)
{
    const std::uint8_t bytes[] = {0x01, 0x02};
    dec::SeedRandom(bytes, 2);
    // The values match a left rotation by 8 bits followed by an XOR of each byte, taken last to
    // first: 0x02, then 0x0200 ^ 0x01 = 0x0201.
    EXPECT_EQ(dec::RandomSeed(), 0x00000201u);
    const std::uint8_t five[] = {1, 2, 3, 4, 5};
    dec::SeedRandom(five, 5);
    // After four bytes the seed is 0x05040302; the fifth rotation carries the 0x05 round to the bottom.
    EXPECT_EQ(dec::RandomSeed(), 0x04030204u);
    // A null, empty input starts from zero and folds nothing, so the seed is reset rather than
    // kept.
    dec::SeedRandom(nullptr, 0);
    EXPECT_EQ(dec::RandomSeed(), 0u);
}

TEST(FormatCopy, CopiesBytesUnchanged)
{
    const auto& copy = dec::TFormat_Copy::ClassInfo();
    EXPECT_EQ(copy.Encode("hello", 5), "hello");
    // A zero count copies nothing even when the pointer holds data.
    EXPECT_EQ(copy.Encode("hello", 0), "");
    // The embedded NUL survives, so the decoder copies by count and does not stop at a terminator.
    EXPECT_EQ(copy.DoDecode("a\0b", 3), std::string("a\0b", 3));
    EXPECT_TRUE(copy.DoIsValid("", 0));
    // A size of zero is a valid (empty) input; a negative size is not.
    EXPECT_FALSE(copy.DoIsValid("", -1));
}
