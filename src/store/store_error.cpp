/*
 * Builds the store's exception, whose what() gives the message as UTF-8.
 */
#include "store/store_error.h"

namespace sentrel {

StoreError::StoreError(Kind kind, int code, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_code(code), m_message(message)
{
}

} // namespace sentrel
