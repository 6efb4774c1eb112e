#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace sentrel::group_mail {

// One site in a grouped alert mail: down (its reason and since when) or up again.
struct Line
{
    QString url;
    bool recovered = false;
    QString reason; // why it is down
    QDateTime downSince; // UTC; invalid when not known
    QString downFor; // how long it was down, when it recovered; empty when not known
};

// "3 WEB SITES ARE DOWN - message from sentrel", "1 WEB SITE IS DOWN - ...",
// or for recoveries alone "2 WEB SITES HAVE RECOVERED - ...".
QString subject(const QList<Line> &lines);
// The down sites, each with its reason and since when, then the recoveries,
// then when the mail was written (when, in the general date-and-time form).
QString body(const QList<Line> &lines, const QString &when);

} // namespace sentrel::group_mail
