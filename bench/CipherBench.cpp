// The data file's cipher (Rijndael in cmCFSx) beside OpenSSL's AES-256-CFB. The 8 MiB runs show the
// coding itself; the whole calls of 4 KiB to 1 MiB take a fresh key each, as the store's short
// reads and writes do, so that the key set-up counts as well.
#include "cipher/AesBlock.h"
#include "cipher/DECCipher.h"
#include "cipher/DataFileCipher.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <openssl/evp.h>
#include <vector>

namespace {

// 8u << 20 is 8 × 1,048,576 = 8,388,608 bytes, the size each long run codes per iteration.
constexpr std::size_t kMessageBytes = 8u << 20;

// Fills byte i with the low 8 bits of i * 131 + 7, so every call yields the same bytes and encode
// and decode runs see equal input: byte 0 is 7, byte 1 is 138, byte 2 is 269 mod 256 = 13.
std::vector<std::uint8_t> message(std::size_t size = kMessageBytes)
{
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return data;
}

// hardware picks the AES-instruction path or the portable one; the preference is set before the
// check, and the cipher is built and keyed inside the loop, so each 8 MiB iteration also pays its
// key set-up.
void runFeedbackXor(benchmark::State& state, bool decoding, bool hardware)
{
    dec::aes::SetPreferHardware(hardware);
    if (hardware && !dec::aes::HardwareAvailable()) {
        state.SkipWithError("no AES instructions");
        return;
    }
    const auto in = message();
    std::vector<std::uint8_t> out(in.size());
    for (auto _ : state) {
        dec::TCipher_Rijndael cipher;
        cipher.SetMode(dec::TCipherMode::cmCFSx);
        cipher.Init(dec::kDefaultDataFileKeyPhrase, std::string(), 0xFF);
        if (decoding)
            cipher.Decode(in.data(), out.data(), static_cast<std::int32_t>(in.size()));
        else
            cipher.Encode(in.data(), out.data(), static_cast<std::int32_t>(in.size()));
        // Keeps the compiler from treating the coded output as unused and dropping the work.
        benchmark::DoNotOptimize(out.data());
    }
    // Iterations times 8,388,608 bytes, so the report shows throughput beside the time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
    // Puts the preference back to hardware, so runs that do not set it themselves see that
    // setting.
    dec::aes::SetPreferHardware(true);
}

// Builds and initialises a fresh context every iteration, like the Rijndael run builds its cipher,
// so both sides pay their set-up.
void runOpenSslCfb(benchmark::State& state, bool decoding, std::size_t size = kMessageBytes)
{
    const auto in = message(size);
    std::vector<std::uint8_t> out(in.size());
    std::uint8_t key[32] = {}, iv[16] = {};
    for (auto _ : state) {
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
        int written = 0;
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cfb128(), nullptr, key, iv, decoding ? 0 : 1);
        // CFB-128 is a stream mode with no padding, so one update codes every byte and no final
        // call is needed.
        EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// One whole call of the store's: key set-up from the key phrase, then the message in place.
void runDataFileCall(benchmark::State& state, bool decoding)
{
    // state.range(0) is the size from CALL_SIZES: 4096, 65536 or 1048576 bytes.
    const auto in = message(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> work(in.size());
    for (auto _ : state) {
        // The call codes in place, so the plaintext is copied back each iteration; without it each
        // pass would code the previous output. The copy is timed on both sides of the pair.
        work = in;
        if (decoding)
            dec::DecryptDataInPlace(work.data(), work.size(), dec::kDefaultDataFileKeyPhrase);
        else
            dec::EncryptDataInPlace(work.data(), work.size(), dec::kDefaultDataFileKeyPhrase);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// The peer of a whole call: a fresh context and key, then the message, with the same copy in.
void runOpenSslCall(benchmark::State& state, bool decoding)
{
    const auto in = message(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> work(in.size());
    std::uint8_t key[32] = {}, iv[16] = {};
    for (auto _ : state) {
        work = in;
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
        int written = 0;
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cfb128(), nullptr, key, iv, decoding ? 0 : 1);
        // Input and output are the same buffer, matching the in-place data-file call.
        EVP_CipherUpdate(ctx.get(), work.data(), &written, work.data(), static_cast<int>(work.size()));
        benchmark::DoNotOptimize(work.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// The arguments are decoding, then hardware; the Portable variants pass false for hardware.
void BM_FeedbackXorEncode(benchmark::State& state)
{
    runFeedbackXor(state, false, true);
}
void BM_FeedbackXorDecode(benchmark::State& state)
{
    runFeedbackXor(state, true, true);
}
void BM_FeedbackXorEncodePortable(benchmark::State& state)
{
    runFeedbackXor(state, false, false);
}
void BM_FeedbackXorDecodePortable(benchmark::State& state)
{
    runFeedbackXor(state, true, false);
}
void BM_OpenSslAes256CfbEncrypt(benchmark::State& state)
{
    runOpenSslCfb(state, false);
}
void BM_OpenSslAes256CfbDecrypt(benchmark::State& state)
{
    runOpenSslCfb(state, true);
}
void BM_DataFileEncryptCall(benchmark::State& state)
{
    runDataFileCall(state, false);
}
void BM_OpenSslEncryptCall(benchmark::State& state)
{
    runOpenSslCall(state, false);
}
void BM_DataFileDecryptCall(benchmark::State& state)
{
    runDataFileCall(state, true);
}
void BM_OpenSslDecryptCall(benchmark::State& state)
{
    runOpenSslCall(state, true);
}

} // namespace

// Registered in pairs so each Rijndael run sits next to its OpenSSL peer in the output.
BENCHMARK(BM_FeedbackXorEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslAes256CfbEncrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedbackXorDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslAes256CfbDecrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedbackXorEncodePortable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedbackXorDecodePortable)->Unit(benchmark::kMillisecond);

// Each pair side by side at the same size.
#define CALL_SIZES ->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond)
// The sizes are 4096, 65536 and 1048576 bytes, reported in microseconds since these calls are
// short.
BENCHMARK(BM_DataFileEncryptCall) CALL_SIZES;
BENCHMARK(BM_OpenSslEncryptCall) CALL_SIZES;
BENCHMARK(BM_DataFileDecryptCall) CALL_SIZES;
BENCHMARK(BM_OpenSslDecryptCall) CALL_SIZES;

// Defines main, which reads the benchmark flags and runs each registered benchmark.
BENCHMARK_MAIN();
