// The editor's tools that reach the site: the page's title or its keywords and description, the
// re-capture of the log-on, the ping and the HTTP check. The page tools wait for the browser with
// the editor marked busy; the two checks run in the background and answer when they are done.
#include "logon/EditorRecapture.h"
#include "logon/PageInfoReader.h"
#include "main/editor/TcsEditDetail.h"
#include "platform/HttpCheck.h"
#include "platform/PingCheck.h"
#include "platform/Ticmp.h"
#include "platform/WindowHelpers.h"
#include "store/UrlSplit.h"
#include "toolkit/DialogService.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUrl>

namespace {

constexpr int PingTimeOutMs = 7000;
constexpr int HttpTimeLimitMs = 20000;

} // namespace

void TcsEditDetail::btnGetClick()
{
    GetPageInfo(1);
}

void TcsEditDetail::btnGet2Click()
{
    GetPageInfo(2);
}

void TcsEditDetail::GetPageInfo(int kind)
{
    const QString site = edtSite->currentText();
    if (site.trimmed().isEmpty()) {
        ShowInfo(QString(), QStringLiteral("Please enter a URL"), QString());
        edtSite->setFocus();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Busy = true;
    PageInfoReader reader;
    const PageInfo info =
        reader.GetPageInfo(site, kind == 1 ? PageInfoReader::Kind::Title : PageInfoReader::Kind::MetaTags);
    Busy = false;
    QApplication::restoreOverrideCursor();
    if (!info.loaded) {
        ShowInfo(QString(), QStringLiteral("Error: Could not load site"), QString());
    } else if (kind == 1) {
        edtName->setText(info.title);
    } else {
        if (info.keywords)
            cbCategory->setPlainText(*info.keywords);
        // Taken as text, so that no letter of the site's description is lost to a code page.
        if (info.description)
            memSum1->setPlainText(*info.description);
    }
    ForceForegroundWindow(this, true);
    raise();
}

void TcsEditDetail::btnGetPassAgainClick()
{
    Busy = true;
    if (!Recapture) {
        Recapture = std::make_unique<EditorRecapture>();
        connect(Recapture.get(), &EditorRecapture::captured, this,
                [this](const QString& list, const QString& pageTitle) {
                    if (edtName->text().trimmed().isEmpty())
                        edtName->setText(pageTitle);
                    LoadGrid(list);
                });
    }
    SaveGrid();
    if (!Recapture->Start(edtSite->currentText(), FieldList))
        ShowInfo(QString(), QStringLiteral("Cannot obtain access to the browser"), QString());
    Busy = false;
}

void TcsEditDetail::btnPingClick()
{
    QString proto, user, pass, host, port, path;
    SplitURL(edtSite->currentText(), proto, user, pass, host, port, path);
    Ping->Start(host, PingTimeOutMs);
}

void TcsEditDetail::PingFinished(const PingOutcome& outcome)
{
    if (!outcome.setupError.isEmpty()) {
        ShowInfo(Ticmp::ErrorCaption, outcome.setupError, QString());
    } else if (outcome.answered) {
        ShowInfo(QString(), QStringLiteral("PING OK: ") + outcome.host,
                 QStringLiteral("Response Time is: ") + QString::number(outcome.roundTripMs));
        dtPing->setDateTime(QDateTime::currentDateTime());
    } else {
        ShowInfo(QString(), QStringLiteral("PING NOT OK"), QString());
    }
}

void TcsEditDetail::btnHttpClick()
{
    // An address typed without its scheme is a web address, as the browser takes it.
    const QString site = edtSite->currentText().trimmed();
    Http->Start(QUrl::fromUserInput(site).toString(), HttpTimeLimitMs);
}

void TcsEditDetail::HttpFinished(int statusCode)
{
    if (HttpCheck::IsGood(statusCode)) {
        ShowInfo(QString(), QStringLiteral("HTTP OK"), QString());
        dtSiteLastH->setDateTime(QDateTime::currentDateTime());
    } else {
        ShowInfo(QString(), QStringLiteral("HTTP Failure"), QString());
    }
}
