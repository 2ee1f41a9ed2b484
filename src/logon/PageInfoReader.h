// The browser's part of the entry editor's "Get" buttons: opens the site in a hidden window,
// reads the page's title or its keywords and description as soon as the page can be read, and
// closes the window again.
#pragma once

#include "platform/browser/BrowserPage.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

struct PageInfo
{
    // False when the site could not be loaded or read ("Error: Could not load site").
    bool loaded = false;
    // Asked for the title: the document's title.
    QString title;
    // Asked for the META tags: the content of the last keywords and of the last description tag;
    // nothing when the page has no such tag, so that the editor leaves its box as it is.
    std::optional<QString> keywords;
    std::optional<QString> description;
};

class PageInfoReader
{
public:
    enum class Kind
    {
        Title = 1,
        MetaTags = 2
    };

    // How long the page may take to become readable; after that it is read as it is.
    static constexpr int ReadTimeoutMs = 300 * 50;

    // The window is opened on the site, read and closed before this returns. On failure,
    // ErrorString() says why.
    PageInfo GetPageInfo(const QString& site, Kind kind);
    QString ErrorString() const { return m_error; }

    // The keywords and description among the tags: only elements whose tag name is exactly "META"
    // count; a tag's http-equiv or else its name says what it is, ignoring ASCII letter case;
    // later tags win over earlier ones.
    static void TakeMetaTags(const QList<BrowserMetaTag>& tags, PageInfo& info);

private:
    bool read(const QPointer<BrowserPage>& window, const QString& site, Kind kind, PageInfo& info);

    QString m_error;
};
