// Shows the dialogs whose captions are longest for their controls on the display it is given, and
// prints each caption it checked and each one whose control is too small for it or that lies over
// another control. Run by CaptionFitTest at the default scale and scaled (QT_SCALE_FACTOR), since
// the scale factor is fixed once the application starts. With a folder as its argument it also
// saves a picture of each dialog page there, for a look by eye.
#include "main/TcsFileNew.h"
#include "main/TcsPasswordGenerate.h"
#include "toolkit/TvaButton.h"
#include "tools/backup/TcsToolsBackup.h"
#include "tools/privacy/TcsPrivacy.h"
#include "tools/screenshot/TcsToolsScreenShot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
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
    return place + QLatin1Char('/') + widget->objectName() + QStringLiteral(" \"") + caption +
           QLatin1Char('"');
}

void checkPage(QWidget* window, const QString& place)
{
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || captionOf(widget).isEmpty() || widget->objectName().isEmpty())
            continue;
        out << "checked " << describe(place, widget) << '\n';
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

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString pictures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir home;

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
    out.flush();
    return 0;
}
