// Hex text <-> bytes, for writing test vectors the way standards print them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// Accepts blanks between digits, as vectors are printed in groups.
Bytes FromHex(std::string_view hex);
std::string ToHex(const std::uint8_t* data, std::size_t size);
inline std::string ToHex(const Bytes& bytes)
{
    return ToHex(bytes.data(), bytes.size());
}
Bytes BytesOf(std::string_view text);

} // namespace testsupport
