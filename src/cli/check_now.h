#pragma once

#include "cli/command_line.h"
#include "cli/headless_engine.h"
#include "cli/nagios_summary.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace sentrel {
class m;
} // namespace sentrel

namespace sentrel::cli {

// --check-now: one pass over every active site, by the engine of the window's
// Start (time-out, POST variables, credentials, log, counters, status, alerts,
// the system's reachability and the canary addresses), with one line per
// checked site in site order on stdout: "UP <idSite> <url>", "SLOW <idSite>
// <url> <ms> ms", "FAILING <idSite> <url> <reason>", "DOWN <idSite> <url>
// <reason>", "RECOVERING <idSite> <url>", inside a maintenance window (which
// counts as up) "MAINTENANCE <idSite> <url> [reason]" or, while this machine
// is offline, "UNKNOWN <idSite> <url> <reason>". Each line goes out as soon as
// it and every line before it are known, so a slow site holds back only the
// lines after it; "OFFLINE <reason>" goes out as soon as this machine is found
// offline, before any UNKNOWN line. Grouped alerts go out when the pass ends.
// In the monitoring-plugin format it prints one line for the whole pass
// instead (nagios_summary.h), with that convention's exit code; offline, that
// line is UNKNOWN.
class CheckNow : public QObject
{
    Q_OBJECT
public:
    using Format = CommandLine::Format;

    explicit CheckNow(m &store, Format format = Format::Lines, QObject *parent = nullptr);
    ~CheckNow() override;

    // done receives the exit code once the pass has ended and the lines are out.
    void run(std::function<void(int exitCode)> done);

private:
    // Prints the known lines from the first not yet out, in the pass's order:
    // up to the first site whose line is not known yet, or past such gaps.
    void printKnown(bool pastGaps);
    void conclude();
    // The pass could not start, this machine being offline: no site is checked.
    void concludeUnchecked();

    m &m_store;
    Format m_format;
    HeadlessEngine m_parts;
    QList<qint16> m_order; // the sites of the pass, in its order
    qsizetype m_printed = 0; // how many of them have their line out
    QHash<qint16, QString> m_lines; // by site id, until printed
    QHash<qint16, CheckedSite> m_checked; // by site id, for the plugin's line
    bool m_anyDown = false;
    bool m_passStarted = false;
    bool m_offline = false; // said so, or a check was inconclusive
    QString m_offlineReason;
    QString m_failure;
    std::function<void(int)> m_done;
};

} // namespace sentrel::cli
