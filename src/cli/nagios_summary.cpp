/*
 * Condenses one pass over the sites into a single status line and an exit code. One loop sorts the
 * sites that are down or warn into groups and gathers response times as figures; the gravest group
 * present then picks the exit code and the opening words. A bar separates the text from the
 * figures, so bars inside addresses or reasons are replaced first.
 */
#include "cli/nagios_summary.h"

#include "cli/state_line.h"
#include "metrics/label_text.h"

#include <QStringList>

#include <map>

namespace sentrel::cli {

namespace {

// A site's address in the plugin's text: without credentials, and without the
// bar that starts the figures.
QString shownUrl(const QString &url)
{
    QString shown = metrics::publicUrl(url);
    shown.replace(QLatin1Char('|'), QLatin1String("%7C"));
    return oneLine(shown);
}

// "2 down: <url>, <url>"
QString group(const QString &said, const QStringList &urls)
{
    return QString::number(urls.size()) + QLatin1Char(' ') + said + QStringLiteral(": ")
        + urls.join(QStringLiteral(", "));
}

QString seconds(qint64 ms)
{
    // Whole seconds, then the remainder padded to three digits: 1042 ms gives "1.042", which
    // without the padding would read "1.42". The value must not be negative, which the caller
    // checks.
    return QString::number(ms / 1000) + QLatin1Char('.')
        + QString::number(ms % 1000).rightJustified(3, QLatin1Char('0'));
}

} // namespace

PluginOutput nagiosSummary(const QList<CheckedSite> &sites)
{
    QStringList down;
    // The states that warn (failing, and any other that is neither up, down
    // nor under maintenance), in the order of the states' table.
    std::map<int, QStringList> warning;
    QStringList figures;
    for (const CheckedSite &site : sites) {
        if (site.condition == SiteCondition::Down)
            down << shownUrl(site.url);
        else if (site.condition != SiteCondition::Up && site.condition != SiteCondition::Maintenance)
            warning[static_cast<int>(site.condition)] << shownUrl(site.url);
        if (site.responseMs && *site.responseMs >= 0)
            figures << QStringLiteral("'site_%1'=%2s;;;0").arg(site.idSite).arg(seconds(*site.responseMs));
    }
    QStringList groups;
    if (!down.isEmpty())
        groups << group(QStringLiteral("down"), down);
    // The map yields its keys in ascending order, and each key doubles as an index into
    // siteStates, so the enum's values and that table must stay aligned.
    for (const auto &[condition, urls] : warning)
        groups << group(QLatin1String(siteStates[condition].said), urls);

    PluginOutput output;
    // Being down outranks a warning, yet the warning groups are still listed after it, as in "1
    // down: ...; 2 failing: ...".
    if (!down.isEmpty()) {
        output.exitCode = pluginCritical;
        output.line = QStringLiteral("SENTREL CRITICAL - ");
    } else if (!warning.empty()) {
        output.exitCode = pluginWarning;
        output.line = QStringLiteral("SENTREL WARNING - ");
    } else {
        output.exitCode = pluginOk;
        output.line = QStringLiteral("SENTREL OK - %1 %2 up")
                          .arg(sites.size())
                          .arg(sites.size() == 1 ? QStringLiteral("site") : QStringLiteral("sites"));
    }
    output.line += groups.join(QStringLiteral("; "));
    if (!figures.isEmpty())
        output.line += QStringLiteral(" | ") + figures.join(QLatin1Char(' '));
    return output;
}

PluginOutput nagiosUnknown(const QString &why)
{
    QString shown = oneLine(why);
    shown.replace(QLatin1Char('|'), QLatin1Char('/'));
    return {QStringLiteral("SENTREL UNKNOWN - ") + shown, pluginUnknown};
}

} // namespace sentrel::cli
