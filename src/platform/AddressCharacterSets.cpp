#include "platform/AddressCharacterSets.h"

#include <cerrno>
#include <iconv.h>
#include <utility>

namespace {

// The names browsers give character sets that the system's converter knows by another name, or
// whose browser form is a superset of the standard set of that name.
QByteArray converterName(const QString& characterSet)
{
    static const std::pair<const char*, const char*> renamed[] = {
        {"shift_jis", "CP932"},         {"euc-kr", "CP949"},
        {"big5", "BIG5-HKSCS"},         {"windows-874", "CP874"},
        {"iso-8859-8-i", "ISO-8859-8"}, {"x-mac-cyrillic", "MAC-CYRILLIC"},
    };
    const QByteArray name = characterSet.trimmed().toLower().toLatin1();
    for (const auto& [browser, converter] : renamed) {
        if (name == browser)
            return converter;
    }
    return name;
}

bool isUnicode(const QString& characterSet)
{
    const QString name = characterSet.trimmed().toLower();
    return name == QLatin1String("utf-8") || name == QLatin1String("utf-16le") ||
           name == QLatin1String("utf-16be") || name == QLatin1String("utf-16");
}

// The length of the UTF-8 sequence that starts with the byte.
int sequenceLength(uchar lead)
{
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

// The code point of the UTF-8 sequence.
uint codePoint(const char* sequence, int length)
{
    const auto byte = [&](int i) { return uint(uchar(sequence[i])); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
        return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
        return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
               (byte(3) & 0x3F);
    }
}

class Converter
{
public:
    explicit Converter(const QByteArray& to) : m_handle(iconv_open(to.constData(), "UTF-8")) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // Converts what it can; stops at a character the set lacks (EILSEQ) or at the end. False on
    // anything else.
    bool convert(char*& in, size_t& inLeft, QByteArray& out, int& stoppedBy)
    {
        for (;;) {
            char buffer[256];
            char* next = buffer;
            size_t room = sizeof buffer;
            const size_t done = iconv(m_handle, in ? &in : nullptr, in ? &inLeft : nullptr, &next, &room);
            stoppedBy = done == size_t(-1) ? errno : 0;
            out.append(buffer, next - buffer);
            if (stoppedBy != E2BIG)
                return stoppedBy == 0 || stoppedBy == EILSEQ;
        }
    }

    // Back to the set's initial state (sets that shift between alphabets write the shift here).
    bool reset(QByteArray& out)
    {
        char* none = nullptr;
        size_t noneLeft = 0;
        int stoppedBy = 0;
        return convert(none, noneLeft, out, stoppedBy);
    }

private:
    iconv_t m_handle;
};

} // namespace

std::optional<QByteArray> EncodeInCharacterSet(const QString& text, const QString& characterSet)
{
    if (isUnicode(characterSet))
        return text.toUtf8();
    Converter converter(converterName(characterSet));
    if (!converter.valid())
        return std::nullopt;
    QByteArray input = text.toUtf8();
    char* in = input.data();
    size_t inLeft = size_t(input.size());
    QByteArray out;
    while (inLeft > 0) {
        int stoppedBy = 0;
        if (!converter.convert(in, inLeft, out, stoppedBy))
            return std::nullopt;
        if (stoppedBy != EILSEQ)
            continue;
        // A character the set lacks: written as the browser writes it, in the set's plain state.
        const int length = qMin<int>(sequenceLength(uchar(*in)), int(inLeft));
        if (!converter.reset(out))
            return std::nullopt;
        out += "&#" + QByteArray::number(codePoint(in, length)) + ';';
        in += length;
        inLeft -= size_t(length);
    }
    if (!converter.reset(out))
        return std::nullopt;
    return out;
}
