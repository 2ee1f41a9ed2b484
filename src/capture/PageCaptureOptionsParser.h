// The capture engine's owner for the web capture tool: it makes the log and the engine, knows the
// names of the capture options, and checks an address before a capture is asked for.
#pragma once

#include "capture/PageCaptureThread.h"

#include <QMap>
#include <QString>
#include <memory>

class TLog;
class TMultithreadedPageCaptureEngine;

class TPageCaptureOptionsParser
{
public:
    // Without a factory each capture runs in a headless Chromium of its own (/usr/bin/chromium).
    explicit TPageCaptureOptionsParser(CaptureBrowserFactory browserFactory = {});
    // Ends the engine and joins its threads before the log goes.
    ~TPageCaptureOptionsParser();
    TPageCaptureOptionsParser(const TPageCaptureOptionsParser&) = delete;
    TPageCaptureOptionsParser& operator=(const TPageCaptureOptionsParser&) = delete;

    TLog* Log() const { return m_log.get(); }
    TMultithreadedPageCaptureEngine* Engine() const { return m_engine.get(); }

    // Option names in upper case with their ids; 0 ("Unknown") for a name that is not one.
    const QMap<QString, int>& OptionNames() const { return m_optionNames; }
    int OptionId(const QString& name) const;
    static void InitOptionNames(QMap<QString, int>& names);
    static QString LongOptionName(int id);
    static QString ShortOptionName(int id);

    // True when the address may be captured; value is then the address without surrounding blanks.
    // Otherwise errorText says why it is refused.
    static bool ValidateURL(const QString& url, QString& value, QString& errorText);

private:
    std::unique_ptr<TLog> m_log;
    QMap<QString, int> m_optionNames;
    std::unique_ptr<TMultithreadedPageCaptureEngine> m_engine;
};
