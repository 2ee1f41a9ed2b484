// Help: one HTML page per topic in the help folder beside the program, shown in the program's
// help window; a notice when the page is missing.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

// The help folder; by default "help" beside the program. Tests point it elsewhere.
QString HelpFolder();
void SetHelpFolder(const QString& folder);

void ShowHelpTopic(const QString& topic);
// Records the help page's folder in the user's registry under the help key.
void RegisterHelpFolder(const QString& helpFile);

// The help window: one per program, reused by every topic.
class THelpViewer : public QDialog
{
    Q_OBJECT

public:
    static THelpViewer* Instance();
    // The open help window, or nullptr.
    static THelpViewer* Current();

    void ShowPage(const QString& path);
    QString CurrentPage() const;
    QTextBrowser* Browser() const { return m_browser; }

private:
    explicit THelpViewer(QWidget* parent = nullptr);
    void linkClicked(const QUrl& url);

    QTextBrowser* m_browser;
};
