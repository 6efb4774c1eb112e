#pragma once

#include <QString>

namespace sentrel::settings {

enum class KeyType { Text, Number, Flag };

struct Key
{
    const char *column; // the column of the settings row, as the schema names it
    KeyType type;
};

// The settings key for a name in any letter case; raises StoreError
// (InvalidKey) for a name that is not one of the ten settings.
const Key &lookup(const QString &name);

} // namespace sentrel::settings
