#include "support/OwnXServer.h"

#include <QVector>
#include <X11/keysym.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace testsupport {

OwnXServer::OwnXServer(const QString& screen)
{
    m_process.setProgram(QStringLiteral("Xvfb"));
    // -noreset: a server resets each time its last client leaves, and refuses connections while
    // it does. The check for the window manager comes and goes before the window manager has
    // connected, and the window manager's own connection then failed now and then.
    m_process.setArguments({"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", screen});
    // Nobody reads what the server says (the keymap compiler's warnings at every client's keymap):
    // a pipe that fills would stop the server in the middle of a test.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return;
    // The server writes its display number once it accepts connections.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    const QByteArray number = m_process.readLine().trimmed();
    if (!number.isEmpty())
        m_display = QStringLiteral(":") + QString::fromLatin1(number);
}

QString OwnXServer::Problem() const
{
    if (m_process.state() != QProcess::NotRunning)
        return {};
    return m_process.exitStatus() == QProcess::CrashExit
               ? QStringLiteral("the X server %1 was killed or crashed").arg(m_display)
               : QStringLiteral("the X server %1 ended with code %2")
                     .arg(m_display)
                     .arg(m_process.exitCode());
}

OwnXServer::~OwnXServer()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

FakeKeyboard::FakeKeyboard(const QString& display)
    : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr)),
      m_symbols(xcb_key_symbols_alloc(m_connection))
{
}

FakeKeyboard::~FakeKeyboard()
{
    xcb_key_symbols_free(m_symbols);
    xcb_disconnect(m_connection);
}

bool FakeKeyboard::Ready() const
{
    return !xcb_connection_has_error(m_connection) && m_symbols != nullptr;
}

void FakeKeyboard::Type(std::initializer_list<unsigned int> keySyms)
{
    QVector<unsigned char> codes;
    for (unsigned int keySym : keySyms)
        codes.append(keyCode(keySym));
    typeCodes(codes);
}

void FakeKeyboard::TypeText(const QString& text)
{
    for (const QChar character : text) {
        // A Latin-1 character's key symbol is its code. One on the upper level of its key (a
        // capital, "_", ":") is typed with Shift.
        const unsigned int keySym = character.unicode();
        const unsigned char code = keyCode(keySym);
        if (code != 0 && xcb_key_symbols_get_keysym(m_symbols, code, 0) != keySym)
            Type({XK_Shift_L, keySym});
        else
            Type({keySym});
    }
}

void FakeKeyboard::typeCodes(const QVector<unsigned char>& codes)
{
    for (unsigned char code : codes)
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = codes.crbegin(); it != codes.crend(); ++it)
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    roundTrip();
}

void FakeKeyboard::Press(unsigned int keySym)
{
    fakeKey(XCB_KEY_PRESS, keySym);
}

void FakeKeyboard::Release(unsigned int keySym)
{
    fakeKey(XCB_KEY_RELEASE, keySym);
}

void FakeKeyboard::fakeKey(unsigned char type, unsigned int keySym)
{
    const unsigned char code = keyCode(keySym);
    if (code == 0)
        return;
    xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    roundTrip();
}

void FakeKeyboard::roundTrip()
{
    // The server has handled the keys before the test goes on.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

unsigned char FakeKeyboard::keyCode(unsigned int keySym)
{
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keySym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    EXPECT_NE(code, 0) << "no key for keysym " << keySym;
    return code;
}

} // namespace testsupport
