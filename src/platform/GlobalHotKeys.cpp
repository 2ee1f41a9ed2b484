/*
 * Grabs global hot keys on the X root window through a separate xcb connection, whose socket a
 * QSocketNotifier watches. A shortcut value holds a Windows-style virtual key in its low byte and
 * modifier flags above it; Register turns it into a keysym, then into every key code that produces
 * it, and grabs each code with every lock-key variant. m_grabs maps each id to its grabs;
 * readEvents matches key presses against it and emits activated(id) afterwards. Without a
 * connection, Register fails and m_error tells why.
 */
#include "platform/GlobalHotKeys.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <X11/keysym.h>
#include <cstdlib>
#include <memory>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// The lock keys that must not stop a hot key: Caps Lock and, on every common keymap, Num Lock.
constexpr quint16 lockKeyMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Caps Lock and Mod2 are cleared from an event's state before it is compared with a grab's
// modifiers.
constexpr quint16 ignoredMasks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
// Keeps the eight modifier bits of an event's state and drops the mouse-button bits above them.
constexpr quint16 modifierMasks = 0xFF;
// X's BadAccess error code, the reply when another client already holds the grab.
constexpr quint8 badAccess = 10;

// Windows virtual-key codes that are not a letter, digit, function or numeric-pad key.
quint32 namedKeySym(int virtualKey)
{
    switch (virtualKey) {
    case 0x08:
        return XK_BackSpace;
    case 0x09:
        return XK_Tab;
    case 0x0D:
        return XK_Return;
    case 0x13:
        return XK_Pause;
    case 0x1B:
        return XK_Escape;
    case 0x20:
        return XK_space;
    case 0x21:
        return XK_Prior;
    case 0x22:
        return XK_Next;
    case 0x23:
        return XK_End;
    case 0x24:
        return XK_Home;
    case 0x25:
        return XK_Left;
    case 0x26:
        return XK_Up;
    case 0x27:
        return XK_Right;
    case 0x28:
        return XK_Down;
    case 0x2C:
        return XK_Print;
    case 0x2D:
        return XK_Insert;
    case 0x2E:
        return XK_Delete;
    case 0x6A:
        return XK_KP_Multiply;
    case 0x6B:
        return XK_KP_Add;
    case 0x6D:
        return XK_KP_Subtract;
    case 0x6E:
        return XK_KP_Decimal;
    case 0x6F:
        return XK_KP_Divide;
    case 0xBA:
        return XK_semicolon;
    case 0xBB:
        return XK_equal;
    case 0xBC:
        return XK_comma;
    case 0xBD:
        return XK_minus;
    case 0xBE:
        return XK_period;
    case 0xBF:
        return XK_slash;
    case 0xC0:
        return XK_grave;
    case 0xDB:
        return XK_bracketleft;
    case 0xDC:
        return XK_backslash;
    case 0xDD:
        return XK_bracketright;
    case 0xDE:
        return XK_apostrophe;
    default:
        return 0;
    }
}

struct KeySymbolsDeleter
{
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};

} // namespace

GlobalHotKeys::GlobalHotKeys(QObject* parent) : QObject(parent)
{
    // Under another Qt platform, such as Wayland, no connection is made and Available stays false.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        m_error = QStringLiteral("Global hot keys need an X11 desktop session; this one shows its windows "
                                 "through \"%1\".")
                      .arg(QGuiApplication::platformName());
        return;
    }
    connectToDisplay(qEnvironmentVariable("DISPLAY"));
}

// Connects to the named display whatever Qt's platform is.
GlobalHotKeys::GlobalHotKeys(const QString& displayName, QObject* parent) : QObject(parent)
{
    connectToDisplay(displayName);
}

GlobalHotKeys::~GlobalHotKeys()
{
    // Grabs are released while the connection is still open.
    if (m_connection) {
        UnregisterAll();
        xcb_disconnect(m_connection);
    }
}

void GlobalHotKeys::connectToDisplay(const QString& displayName)
{
    if (displayName.isEmpty()) {
        m_error = QStringLiteral("Global hot keys need an X display, and none is set.");
        return;
    }
    int screenNumber = 0;
    // xcb_connect always returns a connection object, which must be disconnected even when it
    // failed.
    xcb_connection_t* connection = xcb_connect(displayName.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        m_error = QStringLiteral("Cannot connect to the X display \"%1\".").arg(displayName);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen number given in the display name; a number beyond the last screen leaves
    // rem at zero.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        m_error = QStringLiteral("The X display \"%1\" has no such screen.").arg(displayName);
        return;
    }
    m_connection = connection;
    m_root = screens.data->root;
    // The notifier fires whenever the X server sends anything on the socket, and readEvents drains
    // it.
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &GlobalHotKeys::readEvents);
}

bool GlobalHotKeys::Available() const
{
    return m_connection != nullptr && !xcb_connection_has_error(m_connection);
}

quint32 GlobalHotKeys::KeySymOf(int shortCut)
{
    // Bits above the low byte are modifier flags. For example, 'C' (0x43) gives XK_a + 2, the
    // lower-case keysym XK_c.
    const int virtualKey = shortCut & 0xFF;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (virtualKey - '0');
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return XK_KP_0 + (virtualKey - 0x60);
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        return XK_F1 + (virtualKey - 0x70);
    return namedKeySym(virtualKey);
}

quint16 GlobalHotKeys::ModifiersOf(int shortCut)
{
    quint16 modifiers = 0;
    if (shortCut & ShortCutShift)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (shortCut & ShortCutCtrl)
        modifiers |= XCB_MOD_MASK_CONTROL;
    // Alt is taken as Mod1.
    if (shortCut & ShortCutAlt)
        modifiers |= XCB_MOD_MASK_1;
    return modifiers;
}

bool GlobalHotKeys::Register(int id, int shortCut)
{
    // Registering an id again first drops its earlier grabs, even if the new key then fails.
    Unregister(id);
    if (!Available())
        return false;
    const quint32 keySym = KeySymOf(shortCut);
    if (keySym == 0) {
        m_error = QStringLiteral("The shortcut value %1 names no key that can be a hot key.").arg(shortCut);
        return false;
    }
    // The keysym table is freed by the unique_ptr; the key-code array from it is freed with free.
    const std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols(xcb_key_symbols_alloc(m_connection));
    xcb_keycode_t* keyCodes = symbols ? xcb_key_symbols_get_keycode(symbols.get(), keySym) : nullptr;
    QVector<Grab> grabs;
    // One keysym may sit on several keys; the array ends at XCB_NO_SYMBOL.
    for (xcb_keycode_t* code = keyCodes; code && *code != XCB_NO_SYMBOL; ++code)
        grabs.append({*code, ModifiersOf(shortCut)});
    std::free(keyCodes);
    if (grabs.isEmpty()) {
        m_error = QStringLiteral("The keyboard has no key for the shortcut value %1.").arg(shortCut);
        return false;
    }
    // One combination serves one id, so that a key press never stands for two commands.
    for (const QVector<Grab>& held : std::as_const(m_grabs)) {
        for (const Grab& grab : held) {
            // The new combination's first key code and modifiers are compared with every grab
            // already held.
            if (grab.keyCode == grabs.first().keyCode && grab.modifiers == grabs.first().modifiers) {
                m_error = QStringLiteral("The shortcut value %1 is already a hot key.").arg(shortCut);
                return false;
            }
        }
    }

    QVector<xcb_void_cookie_t> cookies;
    // Each key code is grabbed four times, once with each lock-key mask: one code gives four
    // checked requests.
    for (const Grab& grab : grabs) {
        for (quint16 lockKeys : lockKeyMasks)
            cookies.append(xcb_grab_key_checked(m_connection, 1, m_root, grab.modifiers | lockKeys,
                                                grab.keyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool failed = false;
    bool taken = false;
    for (const xcb_void_cookie_t& cookie : cookies) {
        // Waiting on each checked cookie makes a round trip to the server; every error reply is
        // freed here.
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            failed = true;
            taken = taken || error->error_code == badAccess;
            std::free(error);
        }
    }
    // Waiting for the answers may have brought key events along; they are read on the next turn
    // of the event loop.
    QMetaObject::invokeMethod(this, &GlobalHotKeys::readEvents, Qt::QueuedConnection);
    if (failed) {
        // All or nothing: a combination that another program holds in some variant is not ours.
        release(grabs);
        m_error =
            taken
                ? QStringLiteral("Another program holds the key combination of the shortcut value %1.")
                      .arg(shortCut)
                : QStringLiteral("The X display refused the hot key of the shortcut value %1.").arg(shortCut);
        return false;
    }
    // Stored only when every grab succeeded.
    m_grabs.insert(id, grabs);
    return true;
}

void GlobalHotKeys::release(const QVector<Grab>& grabs)
{
    if (!Available())
        return;
    for (const Grab& grab : grabs) {
        for (quint16 lockKeys : lockKeyMasks)
            xcb_ungrab_key(m_connection, grab.keyCode, m_root, grab.modifiers | lockKeys);
    }
    xcb_flush(m_connection);
}

void GlobalHotKeys::Unregister(int id)
{
    // take() gives an empty list for an unknown id, which releases nothing.
    release(m_grabs.take(id));
}

void GlobalHotKeys::UnregisterAll()
{
    // The ids are copied because Unregister erases them from m_grabs.
    const QList<int> ids = m_grabs.keys();
    for (int id : ids)
        Unregister(id);
}

void GlobalHotKeys::readEvents()
{
    if (!m_connection)
        return;
    QList<int> pressed;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The high bit marks events sent by another client and is masked off.
        if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            // A press of Shift with Caps Lock on leaves Shift alone and matches a grab made with
            // Shift.
            const quint16 modifiers = key->state & modifierMasks & ~ignoredMasks;
            for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
                for (const Grab& grab : it.value()) {
                    if (grab.keyCode == key->detail && grab.modifiers == modifiers)
                        pressed.append(it.key());
                }
            }
        }
        // Every event from xcb_poll_for_event is the caller's to free, whatever its type.
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // The display went away: its socket would report readable for ever.
        m_notifier->setEnabled(false);
        m_error = QStringLiteral("The connection to the X display was lost.");
    }
    // Reported after reading, so that a receiver that registers or unregisters keys cannot
    // disturb the loop above.
    for (int id : pressed)
        emit activated(id);
}
