/*
 * Shows a fixed-size, always-on-top notice before the window is minimised, and remembers a request
 * not to show it again. When the "Don't show this again" box is ticked at OK, the value Hide=False
 * is written under RegistryKey; MinimizeNoticeWanted reads the same value to decide whether the
 * notice is shown at all. ShowMinimizeNotice builds the notice over a fresh UserRegistry, resets
 * it with InitNotice and returns whether OK was used.
 */
#include "main/TtcsMinimize.h"

#include "main/TcsMainStyle.h"
#include "platform/UserRegistry.h"
#include "toolkit/TvaButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>

const QString& TtcsMinimize::RegistryKey()
{
    static const QString key = QStringLiteral("Software\\Morvenne\\Quillaby\\");
    return key;
}

TtcsMinimize::TtcsMinimize(UserRegistry& registry, QWidget* parent) : TForm(parent), m_registry(registry)
{
    setObjectName(QStringLiteral("tcsMinimize"));
    setWindowTitle(QStringLiteral("Minimize"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(324, 192);
    setFont(QFont(QStringLiteral("Arial"), 10));
    KeyPreview = true;

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(8, 37, 64, 64);
    imgLogo->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64));

    lblInfo = new QLabel(QStringLiteral("Program will be minimized to the taskbar."), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setGeometry(80, 20, 236, 40);
    lblInfo->setWordWrap(true);

    lblTray = new QLabel(QStringLiteral("Double click on the tray icon to get the program back"), this);
    lblTray->setObjectName(QStringLiteral("lblTray"));
    lblTray->setGeometry(80, 64, 236, 40);
    lblTray->setWordWrap(true);

    cbDNSA = new QCheckBox(QStringLiteral("Don't show this again"), this);
    cbDNSA->setObjectName(QStringLiteral("cbDNSA"));
    cbDNSA->setGeometry(80, 112, 236, 22);

    btnOK = TvaButton::Make(this, QStringLiteral("btnOK"), QStringLiteral("OK"),
                            QStringLiteral("Click to close this dialog box"));
    btnOK->setGeometry(117, 150, 90, 27);
    btnOK->SetDefault(true);
    connect(btnOK, &QAbstractButton::clicked, this, &TtcsMinimize::btnOKClick);

    for (QLabel* label : {lblInfo, lblTray})
        label->setStyleSheet(QStringLiteral("color: white;"));
    cbDNSA->setStyleSheet(QStringLiteral("color: white;"));
}

void TtcsMinimize::InitNotice()
{
    PaintWithFormColor(this);
    // Reset before each showing, so only OK makes Result true.
    m_result = false;
}

void TtcsMinimize::btnOKClick()
{
    // An unticked box writes nothing, so a False stored earlier stays.
    if (cbDNSA->isChecked())
        m_registry.WriteString(RegistryKey(), QStringLiteral("Hide"), QStringLiteral("False"));
    m_result = true;
    close();
}

bool TtcsMinimize::FormKeyUp(QKeyEvent* event)
{
    const bool ctrlW = event->key() == Qt::Key_W && (event->modifiers() & Qt::ControlModifier);
    // Ctrl+W, F11 and Escape all press OK, so they count as OK: the box is honoured and Result
    // becomes true. E.g. Escape with the box ticked writes Hide=False.
    if (ctrlW || event->key() == Qt::Key_F11 || event->key() == Qt::Key_Escape) {
        btnOK->click();
        return true;
    }
    return false;
}

bool ShowMinimizeNotice()
{
    UserRegistry registry;
    TtcsMinimize notice(registry);
    notice.InitNotice();
    notice.exec();
    return notice.Result();
}

bool MinimizeNoticeWanted(const UserRegistry& registry)
{
    const QString value = registry.ReadString(TtcsMinimize::RegistryKey(), QStringLiteral("Hide"), QString());
    // An absent or empty value, "True" in any letter case, or "1" show the notice; any other text,
    // such as the "False" written by OK, hides it.
    return value.isEmpty() || value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           value == QLatin1String("1");
}
