/*
 * Builds the S-boxes and four lookup tables per direction at compile time from GF(2^8) arithmetic,
 * then runs whole AES rounds from them in plain C++. A block is held as four 32-bit column words,
 * and each inner round is four table lookups per column plus the round key. ExpandKey fills both
 * schedules through the one Implementation that Current() returns, expanding before deriving.
 * Current() reads a process-wide flag that SetPreferHardware sets.
 */
#include "cipher/AesBlock.h"

#include <array>
#include <atomic>
#include <cstring>

namespace dec::aes {
namespace {

constexpr std::uint8_t xtime(std::uint8_t x)
{
    // Multiplies by x in GF(2^8): shifts left and, when the top bit falls out, folds it back in
    // with 0x1B. Example: 0x80 gives 0x00 ^ 0x1B = 0x1B.
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

constexpr std::uint8_t gmul(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t p = 0;
    // Adds a·x^i for every set bit i of b, doubling a as b's bits are used up, so there are at
    // most eight passes.
    while (b) {
        if (b & 1)
            p ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return p;
}

constexpr std::array<std::uint8_t, 256> makeSbox()
{
    // Powers of the generator 3 give the logarithms that turn inversion into a subtraction.
    std::array<std::uint8_t, 256> exp{}, log{};
    std::uint8_t x = 1;
    // 3 generates all 255 nonzero elements, so exp and log invert each other over them; log[0] is
    // never set and never read.
    for (int i = 0; i < 255; ++i) {
        exp[i] = x;
        log[x] = static_cast<std::uint8_t>(i);
        x = gmul(x, 3);
    }
    std::array<std::uint8_t, 256> s{};
    for (int v = 0; v < 256; ++v) {
        // The inverse is exp of −log v modulo 255, and the % 255 sends v = 1 (log 0) to exp[0] =
        // 1. Zero has no inverse and maps to itself.
        const std::uint8_t inv = v == 0 ? 0 : exp[(255 - log[v]) % 255];
        std::uint8_t r = inv;
        // Affine step: the inverse xored with its rotations left by 1 to 4 bits, then with 0x63,
        // so v = 0 gives 0x63.
        for (int i = 1; i <= 4; ++i)
            r ^= static_cast<std::uint8_t>((inv << i) | (inv >> (8 - i)));
        s[v] = r ^ 0x63;
    }
    return s;
}

constexpr auto kSbox = makeSbox();

constexpr std::array<std::uint8_t, 256> makeInvSbox()
{
    std::array<std::uint8_t, 256> inv{};
    for (int x = 0; x < 256; ++x)
        inv[kSbox[x]] = static_cast<std::uint8_t>(x);
    return inv;
}

constexpr auto kInvSbox = makeInvSbox();

constexpr std::uint32_t rotl8(std::uint32_t v)
{
    return (v << 8) | (v >> 24);
}

// Column words are little-endian: row 0 in the low byte.
constexpr std::uint32_t column(std::uint8_t r0, std::uint8_t r1, std::uint8_t r2, std::uint8_t r3)
{
    return std::uint32_t{r0} | (std::uint32_t{r1} << 8) | (std::uint32_t{r2} << 16) |
           (std::uint32_t{r3} << 24);
}

using Table = std::array<std::uint32_t, 256>;
struct Tables
{
    Table t[4];
};

constexpr Tables makeEncTables()
{
    Tables tables{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = kSbox[x];
        // One MixColumns column for input byte x: the rows get 2·S(x), S(x), S(x), 3·S(x). Each
        // next table holds the same word rotated by a byte, so T[r] serves the byte that comes
        // from row r.
        std::uint32_t w = column(gmul(s, 2), s, s, gmul(s, 3));
        for (auto& t : tables.t) {
            t[x] = w;
            w = rotl8(w);
        }
    }
    return tables;
}

constexpr Tables makeDecTables()
{
    Tables tables{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = kInvSbox[x];
        // The same for the inverse cipher: the InvMixColumns coefficients 14, 9, 13, 11 applied to
        // the inverse S-box output.
        std::uint32_t w = column(gmul(s, 14), gmul(s, 9), gmul(s, 13), gmul(s, 11));
        for (auto& t : tables.t) {
            t[x] = w;
            w = rotl8(w);
        }
    }
    return tables;
}

constexpr Tables kEnc = makeEncTables();
constexpr Tables kDec = makeDecTables();

inline std::uint32_t load(const std::uint8_t* p)
{
    return column(p[0], p[1], p[2], p[3]);
}

inline void store(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline std::uint8_t byteOf(std::uint32_t v, int row)
{
    return static_cast<std::uint8_t>(v >> (8 * row));
}

// InvMixColumns of one column, for the equivalent inverse cipher's round keys.
std::uint32_t invMixColumn(std::uint32_t c)
{
    const std::uint8_t a0 = byteOf(c, 0), a1 = byteOf(c, 1), a2 = byteOf(c, 2), a3 = byteOf(c, 3);
    return column(gmul(a0, 14) ^ gmul(a1, 11) ^ gmul(a2, 13) ^ gmul(a3, 9),
                  gmul(a0, 9) ^ gmul(a1, 14) ^ gmul(a2, 11) ^ gmul(a3, 13),
                  gmul(a0, 13) ^ gmul(a1, 9) ^ gmul(a2, 14) ^ gmul(a3, 11),
                  gmul(a0, 11) ^ gmul(a1, 13) ^ gmul(a2, 9) ^ gmul(a3, 14));
}

std::atomic<bool> preferHardware{true};

} // namespace

int ExpandKey(const std::uint8_t* key, int keyBytes, Schedule schedule)
{
    const Implementation aes = Current();
    // Derive reads the finished encryption schedule, so expand must run first.
    const int rounds = aes.expand(key, keyBytes, schedule.encrypt);
    aes.derive(schedule.encrypt, rounds, schedule.decrypt);
    return rounds;
}

int ExpandEncryptionKeyPortable(const std::uint8_t* key, int keyBytes, std::uint8_t* encrypt)
{
    // Example: a 16-byte key gives nk = 4, 10 rounds and 44 words, which is 176 of the 240 bytes.
    const int nk = keyBytes / 4;
    const int rounds = nk + 6;
    const int words = 4 * (rounds + 1);
    std::uint8_t* w = encrypt;
    // memmove is used because key and encrypt may be the same memory.
    std::memmove(w, key, static_cast<std::size_t>(keyBytes));
    std::uint8_t rcon = 1;
    for (int i = nk; i < words; ++i) {
        std::uint8_t t[4];
        std::memcpy(t, w + 4 * (i - 1), 4);
        // At the start of each nk-word group come RotWord, SubWord and the round constant on the
        // first byte. rcon then steps through 1, 2, 4 … 0x80, 0x1B, 0x36.
        if (i % nk == 0) {
            const std::uint8_t first = t[0];
            t[0] = kSbox[t[1]] ^ rcon;
            t[1] = kSbox[t[2]];
            t[2] = kSbox[t[3]];
            t[3] = kSbox[first];
            rcon = xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            for (auto& b : t)
                b = kSbox[b];
        }
        for (int b = 0; b < 4; ++b)
            w[4 * i + b] = w[4 * (i - nk) + b] ^ t[b];
    }
    return rounds;
}

void DeriveDecryptionKeyPortable(const std::uint8_t* encrypt, int rounds, std::uint8_t* decrypt)
{
    // The first and last round keys stay as copied. Words 4 to 4·rounds−1, the inner keys, get
    // InvMixColumns, so decryption rounds use the same table form as encryption.
    std::memcpy(decrypt, encrypt, static_cast<std::size_t>(rounds + 1) * kBlockBytes);
    for (int i = 4; i < 4 * rounds; ++i)
        store(decrypt + 4 * i, invMixColumn(load(decrypt + 4 * i)));
}

void EncryptBlockPortable(const std::uint8_t* rk, int rounds, const std::uint8_t* in, std::uint8_t* out)
{
    const auto& T = kEnc.t;
    std::uint32_t s0 = load(in) ^ load(rk), s1 = load(in + 4) ^ load(rk + 4),
                  s2 = load(in + 8) ^ load(rk + 8), s3 = load(in + 12) ^ load(rk + 12);
    for (int r = 1; r < rounds; ++r) {
        rk += 16;
        // Each output column takes row r from column c + r (ShiftRows) through T[r], which folds
        // in SubBytes and MixColumns, then adds the round key.
        const std::uint32_t t0 =
            T[0][byteOf(s0, 0)] ^ T[1][byteOf(s1, 1)] ^ T[2][byteOf(s2, 2)] ^ T[3][byteOf(s3, 3)] ^ load(rk);
        const std::uint32_t t1 = T[0][byteOf(s1, 0)] ^ T[1][byteOf(s2, 1)] ^ T[2][byteOf(s3, 2)] ^
                                 T[3][byteOf(s0, 3)] ^ load(rk + 4);
        const std::uint32_t t2 = T[0][byteOf(s2, 0)] ^ T[1][byteOf(s3, 1)] ^ T[2][byteOf(s0, 2)] ^
                                 T[3][byteOf(s1, 3)] ^ load(rk + 8);
        const std::uint32_t t3 = T[0][byteOf(s3, 0)] ^ T[1][byteOf(s0, 1)] ^ T[2][byteOf(s1, 2)] ^
                                 T[3][byteOf(s2, 3)] ^ load(rk + 12);
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 16;
    // The last round has no MixColumns, so it uses the plain S-box with the same byte selection.
    const std::uint32_t s[4] = {s0, s1, s2, s3};
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t v = column(kSbox[byteOf(s[c], 0)], kSbox[byteOf(s[(c + 1) & 3], 1)],
                                       kSbox[byteOf(s[(c + 2) & 3], 2)], kSbox[byteOf(s[(c + 3) & 3], 3)]);
        store(out + 4 * c, v ^ load(rk + 4 * c));
    }
}

void DecryptBlockPortable(const std::uint8_t* dk, int rounds, const std::uint8_t* in, std::uint8_t* out)
{
    const auto& T = kDec.t;
    // The equivalent inverse cipher walks the schedule backwards, starting from the last round
    // key.
    const std::uint8_t* rk = dk + 16 * rounds;
    std::uint32_t s0 = load(in) ^ load(rk), s1 = load(in + 4) ^ load(rk + 4),
                  s2 = load(in + 8) ^ load(rk + 8), s3 = load(in + 12) ^ load(rk + 12);
    for (int r = rounds - 1; r >= 1; --r) {
        rk -= 16;
        // InvShiftRows: row r comes from column c − r, so column 0 takes rows 1 and 3 from columns
        // 3 and 1.
        const std::uint32_t t0 =
            T[0][byteOf(s0, 0)] ^ T[1][byteOf(s3, 1)] ^ T[2][byteOf(s2, 2)] ^ T[3][byteOf(s1, 3)] ^ load(rk);
        const std::uint32_t t1 = T[0][byteOf(s1, 0)] ^ T[1][byteOf(s0, 1)] ^ T[2][byteOf(s3, 2)] ^
                                 T[3][byteOf(s2, 3)] ^ load(rk + 4);
        const std::uint32_t t2 = T[0][byteOf(s2, 0)] ^ T[1][byteOf(s1, 1)] ^ T[2][byteOf(s0, 2)] ^
                                 T[3][byteOf(s3, 3)] ^ load(rk + 8);
        const std::uint32_t t3 = T[0][byteOf(s3, 0)] ^ T[1][byteOf(s2, 1)] ^ T[2][byteOf(s1, 2)] ^
                                 T[3][byteOf(s0, 3)] ^ load(rk + 12);
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk -= 16;
    const std::uint32_t s[4] = {s0, s1, s2, s3};
    for (int c = 0; c < 4; ++c) {
        // (c + 3) & 3 is c − 1 modulo 4, the same inverse shift as in the inner rounds.
        const std::uint32_t v =
            column(kInvSbox[byteOf(s[c], 0)], kInvSbox[byteOf(s[(c + 3) & 3], 1)],
                   kInvSbox[byteOf(s[(c + 2) & 3], 2)], kInvSbox[byteOf(s[(c + 1) & 3], 3)]);
        store(out + 4 * c, v ^ load(rk + 4 * c));
    }
}

Implementation Current()
{
    // The flag guards no other data, so a relaxed load is enough. The hardware field tells callers
    // which set they got.
    if (preferHardware.load(std::memory_order_relaxed) && HardwareAvailable())
        return {EncryptBlockHardware, DecryptBlockHardware, ExpandEncryptionKeyHardware,
                DeriveDecryptionKeyHardware, true};
    return {EncryptBlockPortable, DecryptBlockPortable, ExpandEncryptionKeyPortable,
            DeriveDecryptionKeyPortable, false};
}

void SetPreferHardware(bool prefer)
{
    preferHardware.store(prefer, std::memory_order_relaxed);
}

} // namespace dec::aes
