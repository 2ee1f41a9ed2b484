// The bridge between a grid and its in-place cell editor. Every editable cell of the program is
// plain text, edited in a line edit; the cell text goes to the editor and back unchanged.
#pragma once

#include <QString>

class QLineEdit;

void SetEditorText(QLineEdit* editor, const QString& text);
// Value is the cell's new value, Text what the edit notifications carry; both the editor's text.
void GetEditorText(QLineEdit* editor, QString& value, QString& text);
void ClearEditor(QLineEdit* editor);
// Tells the editor's listeners that input has ended, before the text is read.
void EndEditorInput(QLineEdit* editor);
