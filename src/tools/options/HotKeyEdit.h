// A hot-key box: it shows a key combination and takes the next one pressed in it. Backspace or
// Delete without modifiers empties it; Tab without modifiers moves the focus on as usual.
#pragma once

#include <QLineEdit>

class HotKeyEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit HotKeyEdit(QWidget* parent = nullptr);

    // The shortcut value (see ShortCutKeys.h), 0 for none.
    int HotKey() const { return m_hotKey; }
    void SetHotKey(int shortCut);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    int m_hotKey = 0;
};
