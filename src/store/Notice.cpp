/*
 * Escapes entry text so a notice line shows it literally.
 */
#include "store/Notice.h"

QString HtmlText(const QString& text)
{
    return text.toHtmlEscaped();
}
