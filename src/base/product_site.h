#pragma once

#include <QString>

namespace sentrel {

// The scheme and host of the product's web site, from "productSiteRoot" in
// sentrel.ini in the program directory; by default the help site bundled in the
// program directory, as a file: URL, so the links work without network.
QString productSiteRoot(const QString &programDirectory);

// The product's home page: productSiteRoot followed by "/coding".
QString homePageUrl(const QString &programDirectory);

// The program's web site on the internet, for what leaves this machine.
inline const QString publicSiteRoot = QStringLiteral("https://sentrel.example.org");

// The home page as mails name it: productSiteRoot's when that is a web
// address, else publicSiteRoot's, never a file: URL of this machine.
QString publicHomePageUrl(const QString &programDirectory);

} // namespace sentrel
