#pragma once

#include "store/settings.h"

#include <QString>

#include <optional>
#include <span>
#include <variant>

namespace sentrel::settings {

enum class KeyType { Text, Number, Flag };

// One of the settings: its column in the settings row and its field of Settings.
struct Key
{
    using Field
        = std::variant<QString Settings::*, std::optional<int> Settings::*, bool Settings::*>;

    const char *column; // as the schema names it, in lower case
    Field field;

    KeyType type() const { return static_cast<KeyType>(field.index()); }
};

// The keys in the order the Setup dialog writes them.
std::span<const Key> keys();

// The settings key for a name in any letter case; raises StoreError
// (InvalidKey) for a name that is not one of the settings.
const Key &lookup(const QString &name);

} // namespace sentrel::settings
