#pragma once

#include <QList>
#include <QString>

namespace sentrel {

// One advertisement: where its picture is and what a click on it opens.
struct AdEntry
{
    QString imageUrl;
    QString linkUrl;

    friend bool operator==(const AdEntry &, const AdEntry &) = default;
};

inline const QString defaultAdSettings = QStringLiteral("10,0,0,0,0,0");

// The advertisements of the data file, in file order, and its settings text.
struct AdList
{
    QString settings = defaultAdSettings;
    QList<AdEntry> entries;
};

// The directory of the advertisements: productSiteRoot + "/coding/sentrel/ads/".
QString adsDirectoryUrl(const QString &programDirectory);

// Reads the text of data.txt. Lines end in CR LF; "#" starts an ad line
// ("picture,link", both trimmed, further fields ignored), "$" the settings
// line (the last one counts), anything else is ignored. An ad line with fewer
// than two fields spoils the whole file: the answer is then an empty list.
AdList parseAdData(const QString &text, const QString &adsDirectory);

// The rotation interval in seconds: the first field of the settings text. A
// field that is not a whole number counts as the default, 10.
qint16 adIntervalOf(const QString &settings);

// Whether a click may open the link: only an absolute http or https address.
bool isWebLink(const QString &link);

} // namespace sentrel
