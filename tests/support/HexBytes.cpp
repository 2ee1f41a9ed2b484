/*
 * Converts between hex text and byte vectors for test vectors; parsing throws
 * std::invalid_argument on bad input.
 */
#include "support/HexBytes.h"

#include <cctype>
#include <stdexcept>

namespace testsupport {

Bytes FromHex(std::string_view hex)
{
    Bytes out;
    int high = -1;
    for (char c : hex) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument("not a hex digit");
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        // Digits pair up high nibble first across any blanks: "0a 1F" gives 0x0a, 0x1f.
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    // A digit left waiting means an odd count, as in "abc".
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits");
    return out;
}

std::string ToHex(const std::uint8_t* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        // Lowercase, two digits per byte: 0x1f becomes "1f".
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

Bytes BytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace testsupport
