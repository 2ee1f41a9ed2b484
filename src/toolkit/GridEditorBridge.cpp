/*
 * Copies cell text into and out of a line edit. A null editor makes every call do nothing, except
 * that reading it gives an empty string.
 */
#include "toolkit/GridEditorBridge.h"

#include <QLineEdit>

void SetEditorText(QLineEdit* editor, const QString& text)
{
    if (editor)
        editor->setText(text);
}

void GetEditorText(QLineEdit* editor, QString& value, QString& text)
{
    value = editor ? editor->text() : QString();
    text = value;
}

void ClearEditor(QLineEdit* editor)
{
    if (editor)
        editor->clear();
}

void EndEditorInput(QLineEdit* editor)
{
    if (editor)
        emit editor->editingFinished();
}
