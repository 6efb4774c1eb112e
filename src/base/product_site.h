#pragma once

#include <QString>

namespace sentrel {

// The scheme and host of the product's web site, from "productSiteRoot" in
// sentrel.ini in the program directory; by default the help site bundled in the
// program directory, as a file: URL, so the links work without network.
QString productSiteRoot(const QString &programDirectory);

// The product's home page: productSiteRoot followed by "/coding".
QString homePageUrl(const QString &programDirectory);

} // namespace sentrel
