/*
 * Converts between Windows-1252 bytes and Qt's UTF-16 text, one byte per code unit in both
 * directions. Bytes below 0x80 and from 0xA0 up keep their number as the character code; only 0x80
 * to 0x9F go through kHigh, which the reverse direction searches entry by entry. The text
 * conversions size their output to their input, so lengths always match.
 */
#include "platform/Windows1252.h"

#include <array>

namespace {

// 0x80 to 0x9F are where Windows-1252 differs from Latin-1.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QChar Windows1252ToUnicode(uchar byte)
{
    // byte - 0x80 indexes the 32 entries of kHigh; for example, byte 0x85 reads kHigh[5].
    return (byte >= 0x80 && byte < 0xA0) ? QChar(kHigh[byte - 0x80]) : QChar(byte);
}

QString Windows1252ToText(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = Windows1252ToUnicode(static_cast<uchar>(c));
    return text;
}

bool UnicodeToWindows1252(QChar character, uchar& byte)
{
    const char16_t u = character.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        byte = static_cast<uchar>(u);
        return true;
    }
    // The index of a matching entry is the byte's offset from 0x80, so a match at entry 3 gives
    // byte 0x83; on no match, byte is left as the caller set it.
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == u) {
            byte = static_cast<uchar>(0x80 + i);
            return true;
        }
    }
    return false;
}

QByteArray TextToWindows1252(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : text) {
        // Notes are nearly all ASCII and Latin-1, which keep their codes: the table is for the rest.
        const char16_t u = c.unicode();
        uchar byte = static_cast<uchar>(u);
        if (u >= 0x100 || (u >= 0x80 && u < 0xA0)) {
            byte = '?';
            UnicodeToWindows1252(c, byte);
        }
        *out++ = static_cast<char>(byte);
    }
    return bytes;
}
