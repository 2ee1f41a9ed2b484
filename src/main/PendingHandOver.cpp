/*
 * Holds the newest handed-over path and the one it pushed aside. Take records paths, NoticeText
 * words the wait from both and the current work, and TakeWhenFree hands the path out and clears
 * both once nothing is under way.
 */
#include "main/PendingHandOver.h"

#include <QDir>
#include <utility>

namespace {

// What the user ends for the file to open, as the notice names it.
QString whatToEnd(const WorkUnderWay& work)
{
    // Exactly one dialog gets the singular wording.
    const QString dialogs = work.dialogs == 1 ? QStringLiteral("the open dialog is closed")
                                              : QStringLiteral("the open dialogs are closed");
    const QString wizard = QStringLiteral("\"Add using Browser\" has ended");
    if (work.dialogs > 0 && work.addWizard)
        return dialogs + QStringLiteral(" and ") + wizard;
    if (work.dialogs > 0)
        return dialogs;
    if (work.addWizard)
        return wizard;
    return QStringLiteral("the work under way has ended");
}

} // namespace

void PendingHandOver::Take(const QString& path)
{
    // Taking the waiting path again keeps the earlier replaced one.
    if (path == m_file)
        return;
    // A then B leaves B in m_file and A in m_replaced; a later C forgets A.
    m_replaced = std::exchange(m_file, path);
}

QString PendingHandOver::TakeWhenFree(const WorkUnderWay& work)
{
    if (work.Any())
        return QString();
    m_replaced.clear();
    return std::exchange(m_file, QString());
}

QString PendingHandOver::NoticeText(const WorkUnderWay& work) const
{
    if (m_file.isEmpty())
        return QString();
    QString text = QStringLiteral("The file %1 will open once %2.")
                       .arg(QDir::toNativeSeparators(m_file), whatToEnd(work));
    if (!m_replaced.isEmpty())
        text += QStringLiteral(" It takes the place of %1, which will not open.")
                    .arg(QDir::toNativeSeparators(m_replaced));
    return text;
}
