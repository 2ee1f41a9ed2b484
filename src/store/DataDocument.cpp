#include "store/DataDocument.h"

#include "cipher/DECUtil.h"
#include "store/StoreError.h"

#include <QStringDecoder>
#include <cstdlib>
#include <cstring>
#include <strings.h>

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

// Writes the document as UTF-16BE. It runs twice: once only counting the code units, so that
// the output is allocated once at its exact size, then writing them.
class Utf16BeWriter
{
public:
    // Counting pass.
    Utf16BeWriter() = default;
    // Writing pass into a buffer of exactly the counted size.
    explicit Utf16BeWriter(char* out) : m_out(out) {}

    std::size_t count() const { return m_count; }

    void unit(char16_t u)
    {
        ++m_count;
        if (m_out) {
            *m_out++ = static_cast<char>(u >> 8);
            *m_out++ = static_cast<char>(u & 0xFF);
        }
    }

    void ascii(const char* text)
    {
        for (; *text; ++text)
            unit(static_cast<unsigned char>(*text));
    }

    // UTF-8 text from the tree, with the five characters that XML reserves written as entities.
    void escaped(const char* text) { utf8(text, true); }
    // An element's or attribute's name, which holds none of them.
    void name(const char* text) { utf8(text, false); }

    // The tree holds valid UTF-8 only: the reader decodes documents strictly, and every value set
    // comes from a QString.
    void utf8(const char* text, bool escape)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        while (*p) {
            const unsigned char c = *p;
            if (c < 0x80) {
                if (!escape) {
                    unit(c);
                    ++p;
                    continue;
                }
                switch (c) {
                case '&':
                    ascii("&amp;");
                    break;
                case '<':
                    ascii("&lt;");
                    break;
                case '>':
                    ascii("&gt;");
                    break;
                case '\'':
                    ascii("&apos;");
                    break;
                case '"':
                    ascii("&quot;");
                    break;
                default:
                    unit(c);
                    break;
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
            for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p)
                cp = (cp << 6) | (*p & 0x3F);
            if (cp >= 0x10000) {
                cp -= 0x10000;
                unit(static_cast<char16_t>(0xD800 + (cp >> 10)));
                unit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            } else {
                unit(static_cast<char16_t>(cp));
            }
        }
    }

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
    std::size_t m_count = 0;
    char* m_out = nullptr;
};

struct DocumentEncoding
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype bomLength = 0;
};

bool startsWith(const QByteArray& bytes, const char* prefix, qsizetype length)
{
    return bytes.size() >= length &&
           std::memcmp(bytes.constData(), prefix, static_cast<std::size_t>(length)) == 0;
}

// The encoding as XML tells it: a byte-order mark, else the width of the first "<", else the
// declaration's encoding name for Latin-1 and UTF-8 for everything else.
DocumentEncoding detectEncoding(const QByteArray& bytes)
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
        const QByteArray declaration = bytes.left(end < 0 ? 0 : end).toLower();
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
QString decodeStrictly(const QByteArray& bytes, QString* why)
{
    const DocumentEncoding detected = detectEncoding(bytes);
    QStringDecoder decoder(detected.encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes).sliced(detected.bomLength));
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

void DataDocument::Load(const QByteArray& bytes)
{
    m_xml.reset();
    const auto refuse = [this](const QString& message) {
        m_xml.reset();
        m_xml.append_child("root");
        throw StoreError(message);
    };
    // pugixml is handed text that is known to be valid, as UTF-8, whatever the document declares.
    QString why;
    QString text = decodeStrictly(bytes, &why);
    if (!why.isEmpty())
        refuse(QStringLiteral("The data file is not a valid XML document: %1.").arg(why));
    QByteArray utf8 = text.toUtf8();
    wipe(text);
    const pugi::xml_parse_result result = m_xml.load_buffer(
        utf8.constData(), static_cast<std::size_t>(utf8.size()), kParseOptions, pugi::encoding_utf8);
    wipe(utf8);
    if (!result || !m_xml.document_element())
        refuse(QStringLiteral("The data file is not a valid XML document: %1 (at byte %2).")
                   .arg(QString::fromUtf8(result.description()))
                   .arg(result.offset));
}

QByteArray DataDocument::Save() const
{
    const auto write = [this](Utf16BeWriter& writer) {
        writer.unit(0xFEFF);
        writer.ascii("<?xml version='1.0' encoding='UTF-16'?>\n");
        writer.element(Root());
        writer.unit('\n');
    };
    Utf16BeWriter counter;
    write(counter);
    QByteArray bytes(static_cast<qsizetype>(2 * counter.count()), Qt::Uninitialized);
    Utf16BeWriter writer(bytes.data());
    write(writer);
    return bytes;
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
