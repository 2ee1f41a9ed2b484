// A fixture for tests of the log-on road against pages of the test's own, in real headless
// Chromium on 127.0.0.1: an entry store of its own, the road, the notices the user was told, and
// after every test the check that no request's address or Referer carried a stored password. A
// log-on's sending settles only when the test says so (settle()).
#pragma once

#include "logon/LogonFieldList.h"
#include "logon/LogonRoad.h"
#include "platform/Windows1252.h"
#include "platform/browser/BrowserPage.h"
#include "store/EntryStore.h"
#include "store/Settings.h"
#include "support/LocalBrowserFixture.h"
#include "support/NoticeLog.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <functional>
#include <utility>

namespace testsupport {

class LogonPagesFixture : public LocalBrowserFixture
{
protected:
    static constexpr int kLimitMs = 20000; // matters only when a test fails

    LogonPagesFixture() : road(store, settings)
    {
        store.SetDataFile(s_home->file(QString("pages-%1.qvkx").arg(++s_files)));
        road.LateNotice = [this](const Notice& notice) { late << notice; };
        road.AfterSettleTime = [this](std::function<void()> settled) { m_settling << std::move(settled); };
    }
    ~LogonPagesFixture() override
    {
        if (road.LastPage())
            road.LastPage()->Close();
    }

    void TearDown() override { expectNoSecretInAnyAddress(); }

    int addEntry(const QString& website, const LogonFieldList& list)
    {
        caBlock block;
        InitBlock(block);
        block.New = true;
        block.name = "Site";
        block.website = website;
        block.pass = list.ToText();
        EXPECT_TRUE(store.ReadWriteXMLBlock(block));
        return block.id;
    }

    // Presses the button named "marker" outside the page's forms and waits for its request to
    // /marker; the number of attempts that request reports in its "attempts" parameter.
    int attemptsSeenByMarker()
    {
        BrowserPage* page = road.LastPage();
        const std::optional<PageFields> fields = page ? page->ReadFields() : std::nullopt;
        if (!fields)
            return -1;
        for (const BrowserElement& element : fields->outsideForms) {
            if (element.name == "marker" && page->Click(element)) {
                const auto* marker = waitFor("GET", "/marker", kLimitMs);
                if (!marker)
                    return -1;
                return QUrlQuery(QUrl(QString::fromUtf8(marker->target))).queryItemValue("attempts").toInt();
            }
        }
        return -1;
    }

    int count(const QByteArray& method, const QString& path) const
    {
        int n = 0;
        for (const auto& request : server.requests())
            n += request.method == method && QUrl(QString::fromUtf8(request.target)).path() == path;
        return n;
    }

    // The time the log-on's sending had to lead somewhere has passed.
    void settle()
    {
        for (const std::function<void()>& settled : std::exchange(m_settling, {}))
            settled();
    }

    // The check that matters most: a password never travels in an address or a Referer, raw,
    // percent-encoded once or more or form-encoded, in UTF-8 or as a windows-1252 page writes it.
    static bool carries(QByteArray address, const QString& secret)
    {
        // escape() writes a character past U+00FF as "%u" and four digits.
        QString text = QString::fromLatin1(address);
        static const QRegularExpression unicodeEscape(QStringLiteral("%u([0-9A-Fa-f]{4})"));
        for (QRegularExpressionMatch m = unicodeEscape.match(text); m.hasMatch();
             m = unicodeEscape.match(text))
            text.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toUShort(nullptr, 16)));
        address = text.toUtf8();
        for (int depth = 0; depth < 4; ++depth) {
            QByteArray plus = address;
            plus.replace('+', ' ');
            for (const QByteArray& bytes : {address, QByteArray::fromPercentEncoding(plus)}) {
                if (QString::fromUtf8(bytes).contains(secret) || Windows1252ToText(bytes).contains(secret))
                    return true;
            }
            address = QByteArray::fromPercentEncoding(address);
        }
        return false;
    }
    bool anyAddressCarries(const QString& secret, qsizetype since = 0) const
    {
        const QList<LocalHttpServer::Request>& requests = server.requests();
        for (qsizetype i = since; i < requests.size(); ++i) {
            if (carries(requests[i].target, secret) || carries(requests[i].header("Referer"), secret))
                return true;
        }
        return false;
    }
    void expectNoSecretInAnyAddress() const
    {
        for (const QString& secret : passwords)
            EXPECT_FALSE(anyAddressCarries(secret)) << "a request's address carried a stored password";
    }

    // Until the window has refused as many requests, or an address has carried the password out;
    // the check after the test tells which it was.
    // since: the first request that counts.
    void waitForRefusalsOrLeak(BrowserPage* page, int refusals, const QString& secret,
                               qsizetype since = 0) const
    {
        QElapsedTimer timer;
        timer.start();
        while (page->RefusedAddresses() < refusals && !anyAddressCarries(secret, since) &&
               timer.elapsed() < kLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // What the user was told, while the log-on ran and after it returned.
    QList<Notice> told() const { return dialogs.messages + late; }

    static QJsonObject json(const LocalHttpServer::Request& request)
    {
        return QJsonDocument::fromJson(request.body).object();
    }
    static QUrlQuery form(const LocalHttpServer::Request& request)
    {
        QString text = QString::fromUtf8(request.body);
        text.replace('+', ' ');
        return QUrlQuery(text);
    }

    static inline int s_files = 0;
    NoticeLog dialogs;
    QList<Notice> late;
    EntryStore store;
    MainSettings settings;
    LogonRoad road;
    QStringList passwords; // checked against every address after each test

private:
    QList<std::function<void()>> m_settling;
};

} // namespace testsupport
