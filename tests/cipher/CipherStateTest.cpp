/*
 * Exercises the cipher's state machine: New, Initialized, Encoding, Decoding, Padded and Done.
 * Tests drive the object through InitRaw, Encode, Decode, Done, SetMode and Wipe, then read State,
 * BufferIndex, Vector, Feedback, Buffer and Data to see what each step leaves behind. messageOf
 * turns a raised EDECException into its text, so expected error strings are compared as plain
 * strings.
 */
#include "CipherTestHelpers.h"

#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;
using dec::CipherState;
using dec::TCipherMode;

namespace {

// Runs the action and returns the message it raised, or "" when it raised none.
std::string messageOf(const std::function<void()>& action)
{
    // Exceptions of any other type are not caught here and propagate into the test.
    try {
        action();
    } catch (const dec::EDECException& e) {
        return e.what();
    }
    return {};
}

const Bytes kKey = Pattern(32, 1);

} // namespace

TEST(CipherState, KeyAndVectorLengthErrorsLeaveTheObjectNew)
{
    dec::TCipher_Rijndael cipher;
    const Bytes longKey(33, 1), longIv(17, 2), iv(16, 3);
    // A 33-byte key is one byte more than the 32-byte key accepted below. The failed call leaves
    // the object New.
    EXPECT_EQ(messageOf([&] { cipher.InitRaw(longKey.data(), 33, nullptr, 0, 0); }),
              "Keymaterial is too large for use (Security Issue)");
    EXPECT_EQ(cipher.State(), CipherState::New);

    cipher.InitRaw(kKey.data(), 32, iv.data(), 16, 0);
    ASSERT_EQ(cipher.State(), CipherState::Initialized);
    // A too-long IV fails even after a successful set-up. It drops the object back to New, and the
    // Data check below then expects every byte to be zero.
    EXPECT_EQ(messageOf([&] { cipher.InitRaw(kKey.data(), 32, longIv.data(), 17, 0); }),
              "Initvector is too large for use (Security Issue)");
    EXPECT_EQ(cipher.State(), CipherState::New);
    // Two hex characters per byte, so an all-zero Data block must print as a string of only '0'
    // characters.
    EXPECT_EQ(ToHex(cipher.Data(), static_cast<std::size_t>(cipher.DataSize())),
              std::string(2 * static_cast<std::size_t>(cipher.DataSize()), '0'));
}

TEST(CipherState, NewObjectCannotCode)
{
    dec::TCipher_Rijndael cipher;
    std::uint8_t b = 0;
    EXPECT_EQ(messageOf([&] { cipher.Encode(&b, &b, 1); }), "Cipher is not in valid state for this action");
    EXPECT_EQ(messageOf([&] { cipher.Decode(&b, &b, 1); }), "Cipher is not in valid state for this action");
    EXPECT_EQ(cipher.State(), CipherState::New);
}

TEST(CipherState, EncodingAndDecodingExcludeEachOtherUntilDone)
{
    auto cipher = MakeRijndael(TCipherMode::cmCFSx, kKey, {});
    const Bytes message = Pattern(6, 2);
    const Bytes first = Encoded(*cipher, message);
    EXPECT_EQ(cipher->State(), CipherState::Encoding);
    // While Encoding, a Decode is refused and the state does not change.
    EXPECT_EQ(messageOf([&] { Decoded(*cipher, first); }), "Cipher is not in valid state for this action");
    EXPECT_EQ(cipher->State(), CipherState::Encoding);

    // Done resets BufferIndex to 0 and allows the other direction to start.
    cipher->Done();
    EXPECT_EQ(cipher->State(), CipherState::Done);
    EXPECT_EQ(cipher->BufferIndex(), 0);
    EXPECT_EQ(Decoded(*cipher, first), message);
    EXPECT_EQ(cipher->State(), CipherState::Decoding);

    cipher->Done();
    // Coding the same message after Done gives the same bytes, so Done restores the starting
    // feedback.
    EXPECT_EQ(Encoded(*cipher, message), first) << "after Done the same message codes the same";
}

TEST(CipherState, DoneLeavesACheckValueAndRestoresTheVector)
{
    auto cipher = MakeRijndael(TCipherMode::cmCFSx, kKey, {});
    Encoded(*cipher, Pattern(20, 5));
    // The final feedback is captured before Done overwrites it with Vector.
    const Bytes feedbackBefore(cipher->Feedback(), cipher->Feedback() + 16);
    cipher->Done();
    const Bytes vector(cipher->Vector(), cipher->Vector() + 16);
    EXPECT_EQ(Bytes(cipher->Feedback(), cipher->Feedback() + 16), vector);

    // The check value is E(final feedback): the same as a fresh ECB encoding of it.
    auto ecb = MakeRijndael(TCipherMode::cmECBx, kKey, {});
    // After Done, Buffer holds the encryption of that final feedback, which equals an ECB encoding
    // of the captured bytes.
    EXPECT_EQ(Bytes(cipher->Buffer(), cipher->Buffer() + 16), Encoded(*ecb, feedbackBefore));

    const Bytes check(cipher->Buffer(), cipher->Buffer() + 16);
    cipher->Done(); // a second Done changes nothing
    EXPECT_EQ(Bytes(cipher->Buffer(), cipher->Buffer() + 16), check);
}

TEST(CipherState, VectorSetUp)
{
    // An IV shorter than a block is padded with the filler, not enciphered.
    auto shortIv = MakeRijndael(TCipherMode::cmCFSx, kKey, FromHex("0102030405"), 0x20);
    // 5 IV bytes plus 11 filler bytes of 0x20 make the 16-byte vector.
    EXPECT_EQ(ToHex(shortIv->Vector(), 16), "0102030405" + std::string("2020202020202020202020"));
    // An empty IV gives the encryption of a block of filler bytes.
    auto noIv = MakeRijndael(TCipherMode::cmCFSx, kKey, {}, 0xFF);
    auto ecb = MakeRijndael(TCipherMode::cmECBx, kKey, {});
    EXPECT_EQ(Bytes(noIv->Vector(), noIv->Vector() + 16), Encoded(*ecb, Bytes(16, 0xFF)));
    // With an empty IV, Feedback starts equal to the derived Vector.
    EXPECT_EQ(Bytes(noIv->Feedback(), noIv->Feedback() + 16), Bytes(noIv->Vector(), noIv->Vector() + 16));
}

TEST(CipherState, ChangingTheModeClosesTheMessage)
{
    auto cipher = MakeRijndael(TCipherMode::cmCFSx, kKey, {});
    Encoded(*cipher, Pattern(5, 1));
    // Setting the current mode is ignored: the state stays Encoding and the 5 buffered bytes stay
    // put.
    cipher->SetMode(TCipherMode::cmCFSx); // same mode: nothing happens
    EXPECT_EQ(cipher->State(), CipherState::Encoding);
    EXPECT_EQ(cipher->BufferIndex(), 5);

    // Changing mode while a message is open runs Done first, so BufferIndex returns to 0.
    cipher->SetMode(TCipherMode::cmOFBx);
    EXPECT_EQ(cipher->State(), CipherState::Done);
    EXPECT_EQ(cipher->Mode(), TCipherMode::cmOFBx);
    EXPECT_EQ(cipher->BufferIndex(), 0);

    // From Initialized the mode changes without Done.
    auto fresh = MakeRijndael(TCipherMode::cmCFSx, kKey, {});
    fresh->SetMode(TCipherMode::cmECBx);
    EXPECT_EQ(fresh->State(), CipherState::Initialized);

    // A padded message is closed by a mode change and can be coded again.
    auto padded = MakeRijndael(TCipherMode::cmCBCx, kKey, {});
    Encoded(*padded, Pattern(20, 1));
    ASSERT_EQ(padded->State(), CipherState::Padded);
    // From Padded, a mode change closes the message, so Encode is accepted again afterwards.
    padded->SetMode(TCipherMode::cmCFSx);
    EXPECT_EQ(padded->State(), CipherState::Done);
    EXPECT_NO_THROW(Encoded(*padded, Pattern(3, 1)));
}

TEST(CipherState, WipeReturnsToNewWithAllDataZero)
{
    auto cipher = MakeRijndael(TCipherMode::cmCFSx, kKey, {});
    Encoded(*cipher, Pattern(5, 1));
    // Wipe clears the key set-up as well: the state is New and every Data byte is zero.
    cipher->Wipe();
    EXPECT_EQ(cipher->State(), CipherState::New);
    const Bytes data(cipher->Data(), cipher->Data() + cipher->DataSize());
    EXPECT_EQ(data, Bytes(static_cast<std::size_t>(cipher->DataSize()), 0));
}
