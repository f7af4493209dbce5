#pragma once

#include <QString>

#include <stdexcept>

namespace player {

// An operation that a player implementation does not offer.
class UnimplementedError : public std::logic_error
{
public:
    explicit UnimplementedError(const QString &message) : std::logic_error(message.toStdString()) {}
};

// A broken precondition of the caller, such as using a disposed player.
class AssertionError : public std::logic_error
{
public:
    explicit AssertionError(const QString &message) : std::logic_error(message.toStdString()) {}
};

// A bad argument: what() reads "Invalid argument (name): message" or, with a
// value, "Invalid argument (name): message: value".
class ArgumentError : public std::invalid_argument
{
public:
    ArgumentError(const QString &name, const QString &message, const QString &value = {})
        : std::invalid_argument(format(name, message, value).toStdString()), m_name(name), m_message(message)
    {
    }
    QString name() const { return m_name; }
    QString message() const { return m_message; }

private:
    static QString format(const QString &name, const QString &message, const QString &value)
    {
        QString text = name.isEmpty() ? QStringLiteral("Invalid argument(s)")
                                      : QStringLiteral("Invalid argument (%1)").arg(name);
        text += QStringLiteral(": ") + message;
        if (!value.isNull())
            text += QStringLiteral(": ") + value;
        return text;
    }
    QString m_name;
    QString m_message;
};

// An index outside the valid range of a list.
class RangeError : public std::out_of_range
{
public:
    explicit RangeError(const QString &message) : std::out_of_range(message.toStdString()) {}
};

// libmpv could not be found, loaded, created or initialised.
class LibraryError : public std::runtime_error
{
public:
    explicit LibraryError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

} // namespace player
