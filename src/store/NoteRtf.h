// The three conversions between an entry's rich-text notes, as the editor shows them, and their
// stored form: an RTF document kept as a byte string, and the plain text used as the entry's hint.
#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// data := the whole document as RTF bytes.
void SaveNoteRTF(const QTextDocument& editor, QByteArray& data);

// Replaces the editor's content with the note in data. Data of 0 to 2 bytes (an empty note)
// leaves the editor unchanged.
void LoadNoteRTF(const QByteArray& data, QTextDocument& editor);

// text := the document as plain text: paragraphs and the line breaks inside them separated by
// CR LF, nothing after the last paragraph's text.
void NoteToText(const QTextDocument& editor, QString& text);
