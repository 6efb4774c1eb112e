#include "store/settings_keys.h"

#include "store/store_error.h"

#include <array>

namespace sentrel::settings {

namespace {

constexpr std::array<Key, 10> keys{{
    {"email", KeyType::Text},
    {"smtp", KeyType::Text},
    {"audio", KeyType::Text},
    {"timeout", KeyType::Number},
    {"program", KeyType::Text},
    {"clogs", KeyType::Flag},
    {"creports", KeyType::Flag},
    {"cemail", KeyType::Flag},
    {"caudio", KeyType::Flag},
    {"cprogram", KeyType::Flag},
}};

} // namespace

const Key &lookup(const QString &name)
{
    for (const Key &key : keys) {
        if (name.compare(QLatin1String(key.column), Qt::CaseInsensitive) == 0)
            return key;
    }
    throw StoreError(
        StoreError::Kind::InvalidKey, 0, QStringLiteral("Unknown setting \"%1\"").arg(name));
}

} // namespace sentrel::settings
