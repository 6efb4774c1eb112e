#pragma once

#include <QString>

namespace sentrel {

class StoreError;

// What the user is told when the data cannot be opened at start-up.
QString cannotOpenDataText(const QString &programDirectory, const StoreError &failure);

} // namespace sentrel
