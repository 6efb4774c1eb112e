#pragma once

#include <QString>

namespace sentrel {

// Form-body encoding of POST variables: each character is taken by its
// Windows-1252 code ("?" when that code page cannot hold it); ASCII letters and
// digits stay, every other code becomes "%" and two upper-case hex digits.
QString urlEncode(const QString &text);

} // namespace sentrel
