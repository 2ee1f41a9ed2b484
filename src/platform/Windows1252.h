// The Windows-1252 code page. The notes of an entry are RTF bytes that cross the data file one
// character per byte through it, so that a data file keeps its notes byte for byte wherever it is
// read; RTF documents name it as their usual code page.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The five bytes the code page leaves undefined map to the control character of the same
// number, as Windows itself maps them, so every byte survives a round trip.
QChar Windows1252ToUnicode(uchar byte);
QString Windows1252ToText(const QByteArray& bytes);
// Characters the code page does not hold become "?".
QByteArray TextToWindows1252(const QString& text);
// The byte of a character, or false when the code page does not hold it.
bool UnicodeToWindows1252(QChar character, uchar& byte);
