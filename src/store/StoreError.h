// Failures of the store that reach the command that called it.
#pragma once

#include <QString>
#include <stdexcept>

class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A stored value that does not convert (an integer or flag attribute with other text).
class ConversionError : public StoreError
{
public:
    using StoreError::StoreError;
};
