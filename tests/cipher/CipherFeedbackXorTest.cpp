// The data file's mode, cmCFSx, checked against bytes built from OpenSSL's block function and the
// mode's rule: B := E(F); C := P xor B; F := F xor C.
#include "CipherTestHelpers.h"
#include "cipher/DataFileCipher.h"
#include "support/OpenSslReference.h"

#include <gtest/gtest.h>

using namespace testsupport;
using dec::TCipherMode;

namespace {

Bytes dataFileKey()
{
    Bytes key = BytesOf(dec::kDefaultDataFileKeyPhrase);
    key.resize(32, 0);
    return key;
}

Bytes referenceFeedbackXor(const Bytes& plain)
{
    return OpenSslFeedbackXorEncode(dataFileKey(), plain);
}

std::unique_ptr<dec::TCipher_Rijndael> dataFileCipher()
{
    auto cipher = std::make_unique<dec::TCipher_Rijndael>();
    cipher->SetMode(TCipherMode::cmCFSx);
    cipher->Init(dec::kDefaultDataFileKeyPhrase, std::string(), 0xFF);
    return cipher;
}

} // namespace

TEST(FeedbackXorMode, DataFileSettingsMatchAnIndependentComputation)
{
    EXPECT_EQ(std::string(dec::kDefaultDataFileKeyPhrase).size(), 27u);
    for (std::size_t length : {1u, 6u, 16u, 17u, 31u, 32u, 100u, 8195u}) {
        SCOPED_TRACE(length);
        const Bytes plain = Pattern(length, static_cast<std::uint8_t>(length));
        auto cipher = dataFileCipher();
        EXPECT_EQ(cipher->Rounds(), 14);
        EXPECT_EQ(ToHex(Encoded(*cipher, plain)), ToHex(referenceFeedbackXor(plain)));
    }
}

TEST(FeedbackXorMode, OutputIsIndependentOfSplitPointsInBothDirections)
{
    const Bytes plain = Pattern(50, 12);
    const Bytes expected = referenceFeedbackXor(plain);
    // Cuts inside a block, at block ends, across blocks and empty calls.
    const std::vector<std::vector<std::size_t>> splits = {
        {3, 3}, {1, 15}, {16}, {15, 2}, {17, 15}, {0, 7, 0, 9}, {33}, {8, 8, 8, 8, 8, 8}, {49}};
    for (const auto& cuts : splits) {
        SCOPED_TRACE(::testing::PrintToString(cuts));
        auto encoder = dataFileCipher();
        auto decoder = dataFileCipher();
        Bytes cipherText(plain.size()), plainText(plain.size());
        std::size_t at = 0;
        for (std::size_t cut : cuts) {
            encoder->Encode(plain.data() + at, cipherText.data() + at, static_cast<std::int32_t>(cut));
            decoder->Decode(expected.data() + at, plainText.data() + at, static_cast<std::int32_t>(cut));
            at += cut;
        }
        const auto rest = static_cast<std::int32_t>(plain.size() - at);
        encoder->Encode(plain.data() + at, cipherText.data() + at, rest);
        decoder->Decode(expected.data() + at, plainText.data() + at, rest);
        EXPECT_EQ(ToHex(cipherText), ToHex(expected));
        EXPECT_EQ(plainText, plain);
    }
}

TEST(FeedbackXorMode, DecodingInPlaceAndSharedPrefixes)
{
    const Bytes seventeen = Pattern(17, 1);
    const Bytes sixteen(seventeen.begin(), seventeen.begin() + 16);
    const Bytes a = Encoded(*dataFileCipher(), seventeen);
    const Bytes b = Encoded(*dataFileCipher(), sixteen);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 16), b);

    Bytes data = a;
    dataFileCipher()->Decode(data.data(), data.data(), static_cast<std::int32_t>(data.size()));
    EXPECT_EQ(data, seventeen);
}

TEST(FeedbackXorMode, InPlaceRoutinesCodeAsTheIndependentComputationAcrossTheirPieces)
{
    // The routines code large texts in pieces of 16 MiB: lengths on both sides of a piece's end
    // show that the feedback carries over from one piece to the next.
    constexpr std::size_t kPiece = std::size_t{1} << 24;
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{17}, kPiece - 1, kPiece + 19}) {
        SCOPED_TRACE(length);
        const Bytes plain = Pattern(length, 5);
        Bytes data = plain;
        dec::EncryptDataInPlace(data.data(), data.size(), dec::kDefaultDataFileKeyPhrase);
        EXPECT_TRUE(data == referenceFeedbackXor(plain));
        dec::DecryptDataInPlace(data.data(), data.size(), dec::kDefaultDataFileKeyPhrase);
        EXPECT_TRUE(data == plain);
    }
}

TEST(FeedbackXorMode, AnEnciphererFedPieceByPieceCodesAsTheWholeTextInOneCall)
{
    // The save enciphers the text piece by piece as it is written: one stream runs on across them.
    const Bytes plain = Pattern(5000, 11);
    const Bytes expected = referenceFeedbackXor(plain);
    const std::vector<std::vector<std::size_t>> splits = {
        {5000}, {16, 4984}, {4095, 897, 8}, {33, 47, 4000, 913, 7}, {0, 4999, 0, 1}};
    for (const std::vector<std::size_t>& pieces : splits) {
        SCOPED_TRACE(::testing::PrintToString(pieces));
        Bytes data = plain;
        dec::DataFileEncipherer encipherer(dec::kDefaultDataFileKeyPhrase);
        std::size_t done = 0;
        for (std::size_t piece : pieces) {
            encipherer.EncipherInPlace(data.data() + done, piece);
            done += piece;
        }
        ASSERT_EQ(done, plain.size());
        EXPECT_TRUE(data == expected);
    }
}

TEST(FeedbackXorMode, ProcessorRunsOfBlocksLeaveTheStateAsBlockByBlockCoding)
{
    if (!dec::aes::HardwareAvailable())
        GTEST_SKIP() << "no AES instructions on this processor";
    // Deciphering runs eight blocks at a time: pieces around multiples of eight blocks, for every
    // key length, compared after each piece with the portable object that codes block by block.
    const std::vector<std::vector<std::size_t>> splits = {
        {129}, {128, 1}, {143, 144}, {255, 257, 16}, {3, 200, 1, 130}, {272}, {0, 17, 0, 640}};
    for (std::size_t keyBytes : {16u, 24u, 32u}) {
        const Bytes key = Pattern(keyBytes, 21);
        for (bool decoding : {false, true}) {
            for (const auto& pieces : splits) {
                SCOPED_TRACE(std::to_string(keyBytes) + (decoding ? " decoding " : " encoding ") +
                             ::testing::PrintToString(pieces));
                dec::aes::SetPreferHardware(false);
                auto portable = MakeRijndael(TCipherMode::cmCFSx, key, {}, 0xFF);
                dec::aes::SetPreferHardware(true);
                auto hardware = MakeRijndael(TCipherMode::cmCFSx, key, {}, 0xFF);
                ASSERT_TRUE(hardware->UsesHardwareAes());
                std::size_t seed = 0;
                for (std::size_t piece : pieces) {
                    const Bytes in = Pattern(piece, static_cast<std::uint8_t>(++seed));
                    Bytes inPlace = in;
                    if (decoding)
                        hardware->Decode(inPlace.data(), inPlace.data(), static_cast<std::int32_t>(piece));
                    else
                        hardware->Encode(inPlace.data(), inPlace.data(), static_cast<std::int32_t>(piece));
                    const Bytes expected = decoding ? Decoded(*portable, in) : Encoded(*portable, in);
                    ASSERT_EQ(ToHex(inPlace), ToHex(expected));
                    ASSERT_EQ(ToHex(hardware->Feedback(), 16), ToHex(portable->Feedback(), 16));
                    ASSERT_EQ(ToHex(hardware->Buffer(), 16), ToHex(portable->Buffer(), 16));
                    ASSERT_EQ(hardware->BufferIndex(), portable->BufferIndex());
                }
            }
        }
    }
}

TEST(FeedbackXorMode, DecipheringInPartsGivesThePlainTextOfDecipheringWhole)
{
    // Texts of no, part, one and many blocks, cut into more parts than blocks and into parts that
    // do not divide the blocks evenly.
    for (const std::size_t length : {0u, 1u, 15u, 16u, 17u, 33u, 48u, 1000u, 65536u + 5u, 300001u}) {
        const Bytes plain = Pattern(length, static_cast<std::uint8_t>(length * 7));
        Bytes cipherText = plain;
        dec::EncryptDataInPlace(cipherText.data(), cipherText.size(), dec::kDefaultDataFileKeyPhrase);
        for (const std::size_t parts : {1u, 2u, 3u, 4u, 7u, 64u}) {
            SCOPED_TRACE(::testing::Message() << length << " bytes in " << parts << " parts");
            Bytes text = cipherText;
            dec::DecryptDataInPlaceInParts(text.data(), text.size(), dec::kDefaultDataFileKeyPhrase, parts);
            EXPECT_EQ(ToHex(text), ToHex(plain));
        }
    }
}
