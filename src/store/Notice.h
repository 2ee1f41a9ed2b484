// A notice for the user as a layer without windows hands it up: the window shows it in the
// program's message dialog.
#pragma once

#include <QList>
#include <QString>

struct Notice
{
    QString title;
    QString line1;
    QString line2;

    bool operator==(const Notice&) const = default;
};

// Entry data put into a notice's line must go through this, so that a name or address cannot
// inject markup into the dialog.
QString HtmlText(const QString& text);
