// Failures of the store that reach the command that called it.
#pragma once

#include <QString>
#include <stdexcept>

// Its message is what the user is shown; one raised without a reason still says what failed.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString& message)
        : std::runtime_error(orGeneral(message).toStdString()), m_message(orGeneral(message))
    {
    }
    const QString& message() const { return m_message; }

private:
    static QString orGeneral(const QString& message)
    {
        return message.trimmed().isEmpty() ? QStringLiteral("The data file could not be read or written.")
                                           : message;
    }

    QString m_message;
};

// A stored value that does not convert (an integer or flag attribute with other text).
class ConversionError : public StoreError
{
public:
    using StoreError::StoreError;
};
