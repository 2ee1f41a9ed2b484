#include "store/DataDocument.h"

#include "cipher/DECUtil.h"
#include "platform/LargePages.h"
#include "platform/WorkInParts.h"
#include "store/StoreError.h"

#include <QScopeGuard>
#include <QStringDecoder>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <strings.h>
#include <utility>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// pugixml holds the deciphered document in its own buffers; these allocation functions wipe every
// block before it is returned, so no entry survives in freed memory.
void* wipingAllocate(std::size_t size)
{
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (block == nullptr)
        return nullptr;
    *block = size;
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void wipingDeallocate(void* memory)
{
    if (memory == nullptr)
        return;
    auto* start = static_cast<char*>(memory) - sizeof(std::max_align_t);
    dec::SecureFill(memory, *reinterpret_cast<std::size_t*>(start), 0);
    std::free(start);
}

const bool wipingInstalled = [] {
    pugi::set_memory_management_functions(wipingAllocate, wipingDeallocate);
    return true;
}();

// No end-of-line or attribute white-space normalisation: the notes keep their line breaks.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes;

// Plain ASCII without any of the characters XML reserves, as a run of units: the bulk of every
// document. Sixteen bytes at a time, each widened to a big-endian unit (a zero byte before it).
// Gives how many bytes it took: up to the first byte that needs more than widening.
std::size_t widenPlainAscii(const unsigned char* p, std::size_t n, unsigned char* o, bool escape)
{
    std::size_t done = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; done + 16 <= n; done += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + done));
        __m128i special = v; // the high bit: beyond ASCII
        if (escape) {
            special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
            special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
            special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
            special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
            special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
        }
        if (_mm_movemask_epi8(special) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * done), _mm_unpacklo_epi8(zero, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * done + 16), _mm_unpackhi_epi8(zero, v));
    }
#else
    (void)p, (void)n, (void)o, (void)escape;
#endif
    return done;
}

// Writes the document as UTF-16BE in pieces. Room is made ahead of each run of text for its
// largest size, so that the loops below write without checking; a run that does not fit ends the
// piece.
class Utf16BeWriter
{
public:
    // The text goes over in pieces of about pieceBytes; `out` holds the piece being written.
    Utf16BeWriter(QByteArray& out, qsizetype pieceBytes, const DataDocument::PieceTaker& take)
        : m_out(out), m_take(take)
    {
        m_out = QByteArray(std::max<qsizetype>(pieceBytes, 4096), Qt::Uninitialized);
        m_base = reinterpret_cast<unsigned char*>(m_out.data());
    }
    Utf16BeWriter(const Utf16BeWriter&) = delete;
    Utf16BeWriter& operator=(const Utf16BeWriter&) = delete;

    // Hands the last piece over.
    void finish()
    {
        m_out.resize(m_length);
        if (m_length > 0)
            m_out = m_take(std::move(m_out));
    }

    // The whole document: byte-order mark, declaration, the root element and a line break.
    void document(pugi::xml_node root)
    {
        unit(0xFEFF);
        ascii("<?xml version='1.0' encoding='UTF-16'?>\n");
        element(root);
        unit('\n');
        finish();
    }

    void unit(char16_t u)
    {
        put(room(1), u);
        m_length += 2;
    }

    void ascii(const char* text)
    {
        const std::size_t n = std::strlen(text);
        unsigned char* o = room(n);
        for (std::size_t i = 0; i < n; ++i)
            put(o + 2 * i, static_cast<unsigned char>(text[i]));
        m_length += static_cast<qsizetype>(2 * n);
    }

    // UTF-8 text from the tree, with the five characters that XML reserves written as entities.
    void escaped(const char* text) { utf8(text, true); }
    // An element's or attribute's name, which holds none of them.
    void name(const char* text) { utf8(text, false); }

    void element(pugi::xml_node node)
    {
        unit('<');
        name(node.name());
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            unit(' ');
            name(a.name());
            ascii("='");
            escaped(a.value());
            unit('\'');
        }
        if (!node.first_child()) {
            ascii("/>");
            return;
        }
        unit('>');
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element)
                element(child);
            else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
                escaped(child.value());
        }
        ascii("</");
        name(node.name());
        unit('>');
    }

private:
    static void put(unsigned char* o, char16_t u)
    {
        o[0] = static_cast<unsigned char>(u >> 8);
        o[1] = static_cast<unsigned char>(u & 0xFF);
    }

    // Where the next `units` code units go, the array grown to hold them. A grown array is a new
    // block: the old one is wiped, since it holds the document's text.
    unsigned char* room(std::size_t units)
    {
        const qsizetype needed = m_length + static_cast<qsizetype>(2 * units);
        if (needed > m_out.size())
            handOver(needed - m_length);
        return m_base + m_length;
    }

    // Hands what was written over, and goes on in the array given back, with room for `wanted`
    // bytes.
    void handOver(qsizetype wanted)
    {
        const qsizetype pieceBytes = m_out.size();
        dec::SecureFill(m_base + m_length, static_cast<std::size_t>(pieceBytes - m_length), 0);
        m_out.resize(m_length);
        QByteArray next = m_length > 0 ? m_take(std::move(m_out)) : std::move(m_out);
        next.resize(std::max(pieceBytes, wanted));
        m_out = std::move(next);
        m_base = reinterpret_cast<unsigned char*>(m_out.data());
        m_length = 0;
    }

    // The tree holds valid UTF-8 only: the reader decodes documents strictly, and every value set
    // comes from a QString.
    void utf8(const char* text, bool escape)
    {
        const std::size_t n = std::strlen(text);
        // No byte becomes more than the six units of "&quot;".
        unsigned char* const begin = room(6 * n);
        unsigned char* o = begin;
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        const auto* const end = p + n;
        while (p < end) {
            const std::size_t plain = widenPlainAscii(p, static_cast<std::size_t>(end - p), o, escape);
            p += plain;
            o += 2 * plain;
            if (p == end)
                break;
            const unsigned char c = *p;
            if (c < 0x80) {
                const char* entity = escape ? entityOf(c) : nullptr;
                if (entity == nullptr) {
                    put(o, c);
                    o += 2;
                } else {
                    for (; *entity; ++entity, o += 2)
                        put(o, static_cast<unsigned char>(*entity));
                }
                ++p;
                continue;
            }
            char32_t cp;
            int extra;
            if ((c & 0xE0) == 0xC0) {
                cp = c & 0x1F, extra = 1;
            } else if ((c & 0xF0) == 0xE0) {
                cp = c & 0x0F, extra = 2;
            } else {
                cp = c & 0x07, extra = 3;
            }
            ++p;
            for (int i = 0; i < extra && p < end && (*p & 0xC0) == 0x80; ++i, ++p)
                cp = (cp << 6) | (*p & 0x3F);
            if (cp >= 0x10000) {
                cp -= 0x10000;
                put(o, static_cast<char16_t>(0xD800 + (cp >> 10)));
                put(o + 2, static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
                o += 4;
            } else {
                put(o, static_cast<char16_t>(cp));
                o += 2;
            }
        }
        m_length += o - begin;
    }

    static const char* entityOf(unsigned char c)
    {
        switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '\'':
            return "&apos;";
        case '"':
            return "&quot;";
        default:
            return nullptr;
        }
    }

    QByteArray& m_out;
    unsigned char* m_base = nullptr;
    qsizetype m_length = 0;
    const DataDocument::PieceTaker& m_take;
};

struct DocumentEncoding
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype bomLength = 0;
};

bool startsWith(QByteArrayView bytes, const char* prefix, qsizetype length)
{
    return bytes.size() >= length &&
           std::memcmp(bytes.constData(), prefix, static_cast<std::size_t>(length)) == 0;
}

// The encoding as XML tells it: a byte-order mark, else the width of the first "<", else the
// declaration's encoding name for Latin-1 and UTF-8 for everything else.
DocumentEncoding detectEncoding(QByteArrayView bytes)
{
    using E = QStringConverter::Encoding;
    if (startsWith(bytes, "\x00\x00\xFE\xFF", 4))
        return {E::Utf32BE, 4};
    if (startsWith(bytes, "\xFF\xFE\x00\x00", 4))
        return {E::Utf32LE, 4};
    if (startsWith(bytes, "\xFE\xFF", 2))
        return {E::Utf16BE, 2};
    if (startsWith(bytes, "\xFF\xFE", 2))
        return {E::Utf16LE, 2};
    if (startsWith(bytes, "\xEF\xBB\xBF", 3))
        return {E::Utf8, 3};
    if (startsWith(bytes, "\x00\x00\x00<", 4))
        return {E::Utf32BE, 0};
    if (startsWith(bytes, "<\x00\x00\x00", 4))
        return {E::Utf32LE, 0};
    if (startsWith(bytes, "\x00<", 2))
        return {E::Utf16BE, 0};
    if (startsWith(bytes, "<\x00", 2))
        return {E::Utf16LE, 0};
    if (bytes.startsWith("<?xml")) {
        const qsizetype end = bytes.indexOf("?>");
        const QByteArray declaration = bytes.first(end < 0 ? 0 : end).toByteArray().toLower();
        for (const char* latin1 :
             {"'iso-8859-1'", "\"iso-8859-1\"", "'latin1'", "\"latin1\"", "'latin-1'", "\"latin-1\""}) {
            if (declaration.contains(latin1))
                return {E::Latin1, 0};
        }
    }
    return {E::Utf8, 0};
}

void wipe(QString& text)
{
    if (!text.isEmpty())
        dec::SecureFill(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar), 0);
    text.clear();
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        dec::SecureFill(bytes.data(), static_cast<std::size_t>(bytes.size()), 0);
    bytes.clear();
}

// The document's text, decoded strictly: empty with the reason in *why when a byte sequence is not
// valid in the document's encoding, a surrogate is unpaired or a NUL character appears. A lax
// decoder would turn such bytes into other characters, and the next save would write those.
QString decodeStrictly(QByteArrayView bytes, const DocumentEncoding& detected, QString* why)
{
    QStringDecoder decoder(detected.encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes.sliced(detected.bomLength));
    const char* name = decoder.name();
    if (decoder.hasError()) {
        wipe(text);
        *why = QStringLiteral("it is not valid %1 text").arg(QString::fromLatin1(name));
        return {};
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        bool bad = c.isNull() || c.isLowSurrogate();
        if (c.isHighSurrogate()) {
            bad = i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
            ++i;
        }
        if (bad) {
            wipe(text);
            *why = QStringLiteral("it holds a character that %1 text cannot hold")
                       .arg(QString::fromLatin1(name));
            return {};
        }
    }
    return text;
}

// UTF-8 text in a block of pugixml's own, which its parser takes over and parses in place. Until
// then the block is the text's one owner: whatever ends the load before, the text is wiped and the
// block given back.
class Utf8Block
{
public:
    Utf8Block() = default;
    // A block that the text is written into once, from start to end: large pages spare most of
    // the faults that would map it.
    explicit Utf8Block(std::size_t size)
        : m_data(static_cast<char*>(pugi::get_memory_allocation_function()(std::max<std::size_t>(size, 1)))),
          m_size(size)
    {
        if (m_data == nullptr)
            throw std::bad_alloc();
        PreferLargePages(m_data, size);
    }
    Utf8Block(Utf8Block&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
    {
    }
    Utf8Block& operator=(Utf8Block&& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        return *this;
    }
    Utf8Block(const Utf8Block&) = delete;
    Utf8Block& operator=(const Utf8Block&) = delete;
    ~Utf8Block()
    {
        if (m_data == nullptr)
            return;
        dec::SecureFill(m_data, m_size, 0);
        pugi::get_memory_deallocation_function()(m_data);
    }

    char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // For pugixml, which frees it with its document.
    char* release() { return std::exchange(m_data, nullptr); }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
};

QString cannotHold(QStringConverter::Encoding encoding)
{
    return QStringLiteral("it holds a character that %1 text cannot hold")
        .arg(QString::fromLatin1(QStringConverter::nameForEncoding(encoding)));
}

// Plain ASCII (no NUL) as UTF-16 in the given byte order: the bulk of every document. Eight units
// at a time; gives how many units it took, up to the first that is not such a character. With
// out, writes them there as UTF-8 (one byte each).
std::size_t takePlainAsciiUnits(const unsigned char* in, std::size_t units, bool bigEndian,
                                unsigned char* out)
{
    std::size_t done = 0;
#ifdef __SSE2__
    // A unit loaded as little-endian: for big-endian text the character's low byte is the high
    // half of the lane.
    // The bits that must be clear: 0x80FF and 0xFF80 as signed 16-bit lanes.
    const __m128i notAscii = _mm_set1_epi16(bigEndian ? -0x7F01 : -0x80);
    const __m128i zero = _mm_setzero_si128();
    for (; done + 8 <= units; done += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * done));
        const __m128i bad =
            _mm_or_si128(_mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(v, notAscii), zero), _mm_set1_epi16(-1)),
                         _mm_cmpeq_epi16(v, zero));
        if (_mm_movemask_epi8(bad) != 0)
            break;
        if (out != nullptr) {
            const __m128i characters = bigEndian ? _mm_srli_epi16(v, 8) : v;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + done),
                             _mm_packus_epi16(characters, characters));
        }
    }
#else
    (void)in, (void)units, (void)bigEndian, (void)out;
#endif
    return done;
}

// UTF-16 text in either byte order, read unit by unit.
class Utf16Units
{
public:
    Utf16Units(QByteArrayView bytes, bool bigEndian)
        : m_in(reinterpret_cast<const unsigned char*>(bytes.data())),
          m_count(static_cast<std::size_t>(bytes.size()) / 2), m_high(bigEndian ? 0 : 1)
    {
    }

    std::size_t count() const { return m_count; }
    char32_t at(std::size_t i) const
    {
        return static_cast<char32_t>(m_in[2 * i + m_high]) << 8 | m_in[2 * i + 1 - m_high];
    }
    static bool isHigh(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
    static bool isLow(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

    // How many bytes units [from, to) take as UTF-8; nothing when they hold a NUL or a surrogate
    // without its partner.
    std::optional<std::size_t> utf8Length(std::size_t from, std::size_t to) const
    {
        std::size_t length = 0;
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t plain = takePlainAsciiUnits(m_in + 2 * i, to - i, m_high == 0, nullptr);
            length += plain;
            i += plain;
            if (i == to)
                break;
            const char32_t u = at(i);
            if (u < 0x80) {
                if (u == 0)
                    return std::nullopt;
                length += 1;
            } else if (u < 0x800) {
                length += 2;
            } else if (isHigh(u)) {
                if (i + 1 >= to || !isLow(at(i + 1)))
                    return std::nullopt;
                ++i;
                length += 4;
            } else if (isLow(u)) {
                return std::nullopt;
            } else {
                length += 3;
            }
        }
        return length;
    }

    // Writes units [from, to), which utf8Length has passed, to o as UTF-8.
    void writeUtf8(std::size_t from, std::size_t to, unsigned char* o) const
    {
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t plain = takePlainAsciiUnits(m_in + 2 * i, to - i, m_high == 0, o);
            o += plain;
            i += plain;
            if (i == to)
                break;
            char32_t u = at(i);
            if (u < 0x80) {
                *o++ = static_cast<unsigned char>(u);
            } else if (u < 0x800) {
                *o++ = static_cast<unsigned char>(0xC0 | u >> 6);
                *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            } else if (isHigh(u)) {
                u = 0x10000 + ((u - 0xD800) << 10) + (at(++i) - 0xDC00);
                *o++ = static_cast<unsigned char>(0xF0 | u >> 18);
                *o++ = static_cast<unsigned char>(0x80 | (u >> 12 & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            } else {
                *o++ = static_cast<unsigned char>(0xE0 | u >> 12);
                *o++ = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            }
        }
    }

    // Where `parts` runs of about equal length begin, and where the last ends: no run begins
    // between the two halves of a surrogate pair.
    std::vector<std::size_t> runStarts(std::size_t parts) const
    {
        std::vector<std::size_t> starts(parts + 1);
        for (std::size_t part = 1; part < parts; ++part) {
            std::size_t start = std::max(starts[part - 1], m_count * part / parts);
            if (start > 0 && start < m_count && isHigh(at(start - 1)) && isLow(at(start)))
                ++start;
            starts[part] = start;
        }
        starts[parts] = m_count;
        return starts;
    }

private:
    const unsigned char* m_in;
    std::size_t m_count;
    int m_high;
};

// The data file's own encoding, turned into UTF-8 without a QString between: the same strict
// rules as decodeStrictly (no odd byte at the end, no unpaired surrogate, no NUL), in one pass that
// checks and measures and one that writes. Each pass runs in `parts` runs at once; each run knows
// where its text goes from the lengths of the runs before it.
Utf8Block utf16ToUtf8(QByteArrayView bytes, QStringConverter::Encoding encoding, std::size_t parts,
                      QString* why)
{
    if (bytes.size() % 2 != 0) {
        *why = QStringLiteral("it is not valid %1 text")
                   .arg(QString::fromLatin1(QStringConverter::nameForEncoding(encoding)));
        return {};
    }
    const Utf16Units units(bytes, encoding == QStringConverter::Utf16BE);
    parts = std::clamp<std::size_t>(parts, 1, std::max<std::size_t>(units.count(), 1));
    const std::vector<std::size_t> starts = units.runStarts(parts);
    std::vector<std::optional<std::size_t>> lengths(parts);
    RunInParts(parts,
               [&](std::size_t part) { lengths[part] = units.utf8Length(starts[part], starts[part + 1]); });
    std::vector<std::size_t> offsets(parts + 1);
    for (std::size_t part = 0; part < parts; ++part) {
        if (!lengths[part]) {
            *why = cannotHold(encoding);
            return {};
        }
        offsets[part + 1] = offsets[part] + *lengths[part];
    }
    Utf8Block block(offsets[parts]);
    auto* out = reinterpret_cast<unsigned char*>(block.data());
    RunInParts(parts, [&](std::size_t part) {
        units.writeUtf8(starts[part], starts[part + 1], out + offsets[part]);
    });
    return block;
}

// Any other encoding, decoded strictly through a QString.
Utf8Block otherToUtf8(QByteArrayView bytes, const DocumentEncoding& detected, QString* why)
{
    QString text = decodeStrictly(bytes, detected, why);
    if (!why->isEmpty())
        return {};
    QByteArray utf8 = text.toUtf8();
    wipe(text);
    Utf8Block block(static_cast<std::size_t>(utf8.size()));
    std::memcpy(block.data(), utf8.constData(), block.size());
    wipe(utf8);
    return block;
}

} // namespace

namespace {

// node itself or the first of its following siblings that is an element of that name.
pugi::xml_node elementFrom(pugi::xml_node node, const char* name)
{
    while (node && !(node.type() == pugi::node_element && strcasecmp(node.name(), name) == 0))
        node = node.next_sibling();
    return node;
}

} // namespace

DataDocument::DataDocument()
{
    (void)wipingInstalled;
    m_xml.append_child("root");
}

void DataDocument::Load(QByteArrayView bytes)
{
    Load(bytes, 1, [] {});
}

void DataDocument::Load(QByteArrayView bytes, std::size_t parts, const std::function<void()>& textTaken)
{
    m_xml.reset();
    const auto refuse = [this](const QString& message) {
        m_xml.reset();
        m_xml.append_child("root");
        throw StoreError(message);
    };
    // pugixml is handed text that is known to be valid, as UTF-8, whatever the document declares.
    QString why;
    const DocumentEncoding detected = detectEncoding(bytes);
    const bool utf16 =
        detected.encoding == QStringConverter::Utf16BE || detected.encoding == QStringConverter::Utf16LE;
    Utf8Block block = utf16 ? utf16ToUtf8(bytes.sliced(detected.bomLength), detected.encoding, parts, &why)
                            : otherToUtf8(bytes, detected, &why);
    if (!why.isEmpty())
        refuse(QStringLiteral("The data file is not a valid XML document: %1.").arg(why));
    textTaken();
    // The document owns the block from here, and frees (so wipes) it with the tree.
    const std::size_t size = block.size();
    const pugi::xml_parse_result result =
        m_xml.load_buffer_inplace_own(block.release(), size, kParseOptions, pugi::encoding_utf8);
    if (!result || !m_xml.document_element())
        refuse(QStringLiteral("The data file is not a valid XML document: %1 (at byte %2).")
                   .arg(QString::fromUtf8(result.description()))
                   .arg(result.offset));
}

void DataDocument::WriteInPieces(qsizetype pieceBytes, const PieceTaker& take) const
{
    QByteArray piece;
    // The piece being written holds text in the clear until it is handed over.
    const auto wiper = qScopeGuard([&piece] {
        if (!piece.isEmpty())
            dec::SecureFill(piece.data(), static_cast<std::size_t>(piece.size()), 0);
    });
    Utf16BeWriter writer(piece, pieceBytes, take);
    writer.document(Root());
}

pugi::xml_node DataDocument::FindChild(pugi::xml_node parent, const char* name)
{
    return elementFrom(parent.first_child(), name);
}

pugi::xml_node DataDocument::FirstLink(pugi::xml_node list)
{
    return FindChild(list, "link");
}

pugi::xml_node DataDocument::NextLink(pugi::xml_node link)
{
    return elementFrom(link.next_sibling(), "link");
}

pugi::xml_node DataDocument::EnsureChild(pugi::xml_node parent, const char* name)
{
    pugi::xml_node child = FindChild(parent, name);
    return child ? child : parent.append_child(name);
}

QString DataDocument::ChildText(pugi::xml_node parent, const char* name)
{
    return QString::fromUtf8(FindChild(parent, name).text().get());
}

void DataDocument::SetChildText(pugi::xml_node parent, const char* name, const QString& text)
{
    pugi::xml_node child = EnsureChild(parent, name);
    if (text.isEmpty()) {
        while (child.first_child())
            child.remove_child(child.first_child());
        return;
    }
    child.text().set(text.toUtf8().constData());
}

pugi::xml_attribute DataDocument::FindAttribute(pugi::xml_node element, const char* name)
{
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        if (strcasecmp(a.name(), name) == 0)
            return a;
    }
    return {};
}

QString DataDocument::AttributeText(pugi::xml_node element, const char* name)
{
    return QString::fromUtf8(FindAttribute(element, name).value());
}

void DataDocument::SetAttribute(pugi::xml_node element, const char* name, const QString& value)
{
    pugi::xml_attribute attribute = FindAttribute(element, name);
    if (!attribute)
        attribute = element.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

void DataDocument::AppendAttribute(pugi::xml_node element, const char* name, const QString& value)
{
    element.append_attribute(name).set_value(value.toUtf8().constData());
}
