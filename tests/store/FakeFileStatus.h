// Records what the file routines report of the file's read-only state.
#pragma once

#include "store/DataFile.h"

class FakeFileStatus : public DataFileStatus
{
public:
    void SetReadOnlyPanel(const QString& text) override { readOnlyPanel = text; }

    QString readOnlyPanel = QStringLiteral("unset");
};
