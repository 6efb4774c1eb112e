#pragma once

#include <QString>

namespace sentrel {

// Why an address cannot be asked over HTTP: "not http or https" for another
// scheme, "not a valid URL" for one that does not parse strictly, has no host
// or holds a blank. Empty when it can be asked.
QString httpUrlProblem(const QString &url);

} // namespace sentrel
