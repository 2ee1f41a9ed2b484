// Shows the dialogs whose captions are longest for their controls on the display it is given, and
// prints each caption it checked and each one whose control is too small for it or that lies over
// another control. The captions of labels and of the owner-drawn buttons are also judged by what
// is drawn (DrawnCaption): all of their ink, in all of their lines, drawn at the screen's pixel
// ratio. Run by CaptionFitTest at the default scale and scaled (QT_SCALE_FACTOR), since the scale
// factor is fixed once the application starts. With a folder as its argument it also saves a
// picture of each dialog page there, for a look by eye.
#include "DrawnCaption.h"
#include "app/Session.h"
#include "main/FileCommands.h"
#include "main/HandOverNotice.h"
#include "main/PendingHandOver.h"
#include "main/TQuillabyMain.h"
#include "main/TcsFileNew.h"
#include "main/TcsMainStyle.h"
#include "main/TcsPasswordGenerate.h"
#include "main/TcsRename.h"
#include "toolkit/TvaButton.h"
#include "tools/backup/TcsToolsBackup.h"
#include "tools/privacy/TcsPrivacy.h"
#include "tools/reports/TcsToolsReport.h"
#include "tools/screenshot/TcsToolsScreenShot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <memory>

namespace {

QTextStream out(stdout);

QString captionOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget); combo && !combo->isEditable())
        return combo->currentText();
    return QString();
}

// The size the caption needs: a wrapping label may take more lines in the width it has.
QSize neededSize(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->wordWrap())
        return QSize(0, label->heightForWidth(label->width()));
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        // A group box's own hint adds its children's; only its title has to fit.
        const QFontMetrics metrics(group->font());
        return QSize(metrics.horizontalAdvance(group->title()) + 2 * metrics.averageCharWidth(), 0);
    }
    return widget->sizeHint();
}

QString describe(const QString& place, const QWidget* widget)
{
    QString caption = captionOf(widget);
    caption.replace(QStringLiteral("\r\n"), QStringLiteral("|")).replace(QLatin1Char('\n'), QLatin1Char('|'));
    const QString name = widget->objectName().isEmpty()
                             ? QString::fromLatin1(widget->metaObject()->className())
                             : widget->objectName();
    return place + QLatin1Char('/') + name + QStringLiteral(" \"") + caption + QLatin1Char('"');
}

void checkPage(QWidget* window, const QString& place)
{
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || captionOf(widget).isEmpty())
            continue;
        out << "checked " << describe(place, widget) << '\n';
        for (const QString& fault : drawncaption::JudgeCaption(widget))
            out << "drawn " << describe(place, widget) << ' ' << fault << '\n';
        const QSize need = neededSize(widget);
        if (need.width() > widget->width() || need.height() > widget->height()) {
            out << "clipped " << describe(place, widget) << " needs " << need.width() << 'x' << need.height()
                << " has " << widget->width() << 'x' << widget->height() << '\n';
        }
        for (QObject* object : widget->parentWidget()->children()) {
            auto* sibling = qobject_cast<QWidget*>(object);
            if (sibling && sibling != widget && sibling->isVisible() &&
                sibling->geometry().intersects(widget->geometry()))
                out << "overlaps " << describe(place, widget) << " with " << sibling->objectName() << '\n';
        }
    }
}

void checkWindow(QWidget* window, const QString& name, const QString& pictures)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        out << "unshown " << name << '\n';
    auto* pages = window->findChild<QTabWidget*>();
    const int count = pages ? pages->count() : 1;
    for (int page = 0; page < count; ++page) {
        if (pages)
            pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        const QString place = name + QLatin1Char('#') + QString::number(page);
        checkPage(window, place);
        if (!pictures.isEmpty())
            window->grab().save(pictures + QLatin1Char('/') + place + QStringLiteral(".png"));
    }
    window->hide();
}

// The main window's first-start page, as a first start shows it: the window at its own size.
void checkFirstStartPage(const QString& pictures)
{
    TQuillabyMain window;
    window.Files().SetTemplatePath(QStringLiteral(QUILLABY_TEMPLATE));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        out << "unshown FirstStart\n";
    auto* pages = window.findChild<QStackedWidget*>(QStringLiteral("nb"));
    if (!QTest::qWaitFor([&] { return pages->currentWidget()->objectName() == QStringLiteral("tsC"); },
                         30000))
        out << "unshown FirstStart#0\n";
    QCoreApplication::processEvents();
    checkPage(pages->currentWidget(), QStringLiteral("FirstStart#0"));
    if (!pictures.isEmpty())
        window.grab().save(pictures + QStringLiteral("/FirstStart#0.png"));
    window.hide();
}

// The notice of a handed-over file beside a small dialog, with a deep path and a file that gave way
// to it: the longest text it shows, wrapped in the dialog's width.
void checkHandOverNotice(const QString& pictures)
{
    TcsRename form;
    form.SetValues(QStringLiteral("Bank of Tests"), QStringLiteral("Finance"), {});
    auto* notice = new HandOverNotice(&form);
    PendingHandOver pending;
    pending.Take(
        QStringLiteral("/home/ann/Documents/Accounts/2026/household and savings/bank of tests.qvkx"));
    pending.Take(
        QStringLiteral("/home/ann/Documents/Accounts/2026/household and savings/other accounts.qvkx"));
    WorkUnderWay work;
    work.dialogs = 2;
    work.addWizard = true;
    notice->SetText(pending.NoticeText(work));
    form.show();
    if (!QTest::qWaitForWindowExposed(&form) || !QTest::qWaitForWindowExposed(notice))
        out << "unshown HandOver\n";
    QCoreApplication::processEvents();
    checkPage(notice, QStringLiteral("HandOver#0"));
    if (!pictures.isEmpty()) {
        form.grab().save(pictures + QStringLiteral("/HandOver#0-dialog.png"));
        notice->grab().save(pictures + QStringLiteral("/HandOver#0.png"));
    }
    form.hide();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString pictures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir home;
    TcsMainStyle style;

    // The judge of what is drawn must tell text drawn at this screen's ratio from text drawn at 1x
    // and scaled, with the font of the program's buttons.
    {
        TvaButton button;
        const QString problem = drawncaption::CheckTheJudge(button.font(), application.devicePixelRatio());
        if (problem.isEmpty())
            out << "checked the judge\n";
        else
            out << "judge " << problem << '\n';
    }

    {
        TcsFileNew form;
        checkWindow(&form, QStringLiteral("FileNew"), pictures);
    }
    {
        TmdMuPassword form;
        checkWindow(&form, QStringLiteral("PasswordGenerator"), pictures);
    }
    {
        PrivacySources sources;
        sources.browserProfile = home.filePath(QStringLiteral("profile"));
        sources.home = home.path();
        sources.recentFolder = home.path();
        sources.registryFile = home.filePath(QStringLiteral("registry.ini"));
        TcsPrivacy form(sources);
        checkWindow(&form, QStringLiteral("Privacy"), pictures);
    }
    {
        TcsToolsScreenShot form;
        checkWindow(&form, QStringLiteral("WebCapture"), pictures);
    }
    {
        TcsToolsBackup form(home.filePath(QStringLiteral("data.dat")),
                            home.filePath(QStringLiteral("options.ini")), [] { return QStringList(); });
        checkWindow(&form, QStringLiteral("Backup"), pictures);
    }
    {
        Session session;
        TcsToolsReport form(session);
        checkWindow(&form, QStringLiteral("Report"), pictures);
    }
    {
        TcsRename form;
        form.SetValues(QStringLiteral("Bank of Tests"), QStringLiteral("Finance , Mail"), {});
        checkWindow(&form, QStringLiteral("Rename"), pictures);
    }
    checkFirstStartPage(pictures);
    checkHandOverNotice(pictures);
    out.flush();
    return 0;
}
