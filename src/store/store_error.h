#pragma once

#include <QString>

#include <stdexcept>

namespace sentrel {

// The one exception type of the store: a database or file failure, or a refused
// value, with the engine's (or the file system's) code and a readable message.
class StoreError : public std::runtime_error
{
public:
    enum class Kind { Engine, File, Limit, InvalidKey, Key };

    StoreError(Kind kind, int code, const QString &message);

    Kind kind() const { return m_kind; }
    int code() const { return m_code; }
    QString message() const { return m_message; }

private:
    Kind m_kind;
    int m_code;
    QString m_message;
};

} // namespace sentrel
