// System-wide hot keys: a key combination that reaches the program whichever window has the focus.
// On X11 they are passive key grabs on the root window, made through a connection of their own so
// that the key events never mix with those of the program's windows.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

class QSocketNotifier;
struct xcb_connection_t;

class GlobalHotKeys : public QObject
{
    Q_OBJECT

public:
    // The modifier flags of a shortcut value; its low byte is the key's virtual-key code.
    static constexpr int ShortCutShift = 0x2000;
    static constexpr int ShortCutCtrl = 0x4000;
    static constexpr int ShortCutAlt = 0x8000;

    // The display of the program's own windows ($DISPLAY), when they are on X11; on any other
    // desktop (Wayland, offscreen) there are no global keys.
    explicit GlobalHotKeys(QObject* parent = nullptr);
    // A named X display such as ":5", whatever the program's windows use.
    explicit GlobalHotKeys(const QString& displayName, QObject* parent = nullptr);
    ~GlobalHotKeys() override;

    // Whether keys can be grabbed at all; ErrorString() tells why not.
    virtual bool Available() const;
    // Why the keys are not available, or why the last registration failed.
    QString ErrorString() const { return m_error; }

    // Grabs the shortcut's key with its modifiers, also with Caps Lock and Num Lock on, and
    // reports it as activated(id). Replaces an earlier key of the same id. False when there are no
    // global keys, the value names no key known here, or another program holds the combination.
    virtual bool Register(int id, int shortCut);
    virtual void Unregister(int id);
    virtual void UnregisterAll();

    // The X key symbol for a shortcut value's key; 0 when it has none.
    static quint32 KeySymOf(int shortCut);
    // The X modifier mask for a shortcut value's Shift, Ctrl and Alt flags.
    static quint16 ModifiersOf(int shortCut);

signals:
    void activated(int id);

private:
    struct Grab
    {
        quint8 keyCode;
        quint16 modifiers;
    };

    void connectToDisplay(const QString& displayName);
    void readEvents();
    void release(const QVector<Grab>& grabs);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    QSocketNotifier* m_notifier = nullptr;
    QString m_error;
    // The combinations as asked for; each is grabbed in its lock-key variants as well.
    QHash<int, QVector<Grab>> m_grabs;
};
