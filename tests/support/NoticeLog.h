// Keeps the notices a layer without windows handed up, in the order they came.
#pragma once

#include "store/Notice.h"

#include <QList>

namespace testsupport {

struct NoticeLog
{
    QList<Notice> messages;

    template <typename Result>
    auto take(Result result)
    {
        messages << result.notices;
        return result.outcome;
    }
};

} // namespace testsupport
