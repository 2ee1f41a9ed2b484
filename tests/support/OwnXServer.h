// An X server of a test's own (Xvfb) and a second client that types on its keyboard through XTest,
// so that key events arrive as a user's would: through the window system to the focused window.
#pragma once

#include <QProcess>
#include <QString>
#include <QVector>
#include <initializer_list>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace testsupport {

// An X server on a display number it picks itself, gone with the object.
class OwnXServer
{
public:
    explicit OwnXServer(const QString& screen = QStringLiteral("640x480x24"));
    ~OwnXServer();
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    // ":N", or empty when the server did not start.
    QString Display() const { return m_display; }
    // Why a server that started is no longer there; empty while it runs.
    QString Problem() const;

private:
    QProcess m_process;
    QString m_display;
};

// A second client that types on the server's keyboard.
class FakeKeyboard
{
public:
    explicit FakeKeyboard(const QString& display);
    ~FakeKeyboard();
    FakeKeyboard(const FakeKeyboard&) = delete;
    FakeKeyboard& operator=(const FakeKeyboard&) = delete;

    bool Ready() const;

    // Presses the keys (X key symbols) in order and releases them in reverse order; returns once the
    // server has handled them.
    void Type(std::initializer_list<unsigned int> keySyms);

    // Types the text one character at a time: Latin-1 characters of the keyboard map, with Shift
    // where the character is on the upper level of its key.
    void TypeText(const QString& text);

    // Holds the key down, or lets it go: for what happens between the two halves of a key stroke.
    void Press(unsigned int keySym);
    void Release(unsigned int keySym);

private:
    void typeCodes(const QVector<unsigned char>& codes);
    void fakeKey(unsigned char type, unsigned int keySym);
    void roundTrip();
    unsigned char keyCode(unsigned int keySym);

    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
};

} // namespace testsupport
