// The XML document inside the data file: pugixml's tree, written by a serializer of our own so
// that the bytes are exactly what the file format needs (UTF-16 big-endian with its byte-order
// mark, a compact tree, values in apostrophes with the five entities and raw line breaks).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <functional>
#include <pugixml.hpp>

class DataDocument
{
public:
    // A document holding only the root element "root".
    DataDocument();

    pugi::xml_node Root() const { return m_xml.document_element(); }

    // Parses a whole document (UTF-16 or UTF-8, detected from its byte-order mark). Line breaks
    // inside attribute values are kept as they are. Raises StoreError when the text is not XML.
    void Load(QByteArrayView bytes);
    // The same, the text turned into the parser's encoding in up to `parts` runs at once, each on
    // a thread of its own; textTaken runs once the bytes are no longer needed, before the text is
    // parsed (not when they are not valid text).
    void Load(QByteArrayView bytes, std::size_t parts, const std::function<void()>& textTaken);
    // The document's bytes (UTF-16BE with its byte-order mark and declaration), handed over in
    // pieces of about pieceBytes as they are written, so that they can be worked on while the
    // rest is being written. A piece is the taker's to wipe. The taker gives back an array to
    // write the next piece into: one it is done with, so that the same few serve the whole
    // document, or an empty one.
    using PieceTaker = std::function<QByteArray(QByteArray&& piece)>;
    void WriteInPieces(qsizetype pieceBytes, const PieceTaker& take) const;
    // Makes this document a copy of the other.
    void CopyFrom(const DataDocument& other) { m_xml.reset(other.m_xml); }

    // The first child element of parent whose name matches, ignoring ASCII case.
    static pugi::xml_node FindChild(pugi::xml_node parent, const char* name);
    // The entries of the list element: its child elements "link", ignoring ASCII case.
    static pugi::xml_node FirstLink(pugi::xml_node list);
    static pugi::xml_node NextLink(pugi::xml_node link);
    // FindChild, or a new element appended to parent.
    static pugi::xml_node EnsureChild(pugi::xml_node parent, const char* name);
    // The element's text (its first text child); empty when none.
    static QString ChildText(pugi::xml_node parent, const char* name);
    static void SetChildText(pugi::xml_node parent, const char* name, const QString& text);

    // Attribute lookup ignoring ASCII case; a missing attribute is a null attribute.
    static pugi::xml_attribute FindAttribute(pugi::xml_node element, const char* name);
    static QString AttributeText(pugi::xml_node element, const char* name);
    // Sets the value, keeping the attribute's place when it exists and appending it otherwise.
    static void SetAttribute(pugi::xml_node element, const char* name, const QString& value);
    // Appends the attribute without looking for it: for an element known not to have it.
    static void AppendAttribute(pugi::xml_node element, const char* name, const QString& value);

private:
    pugi::xml_document m_xml;
};
