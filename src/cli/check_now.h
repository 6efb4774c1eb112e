#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace sentrel {
class AlertDispatch;
class CheckEngine;
class DesktopOperations;
class m;
} // namespace sentrel

namespace sentrel::cli {

// --check-now: one pass over every active site, by the engine of the window's
// Start (time-out, POST variables, credentials, log, counters, status and
// alerts), then one line per checked site in site order on stdout:
// "UP <idSite> <url>" or "DOWN <idSite> <url> <reason>".
class CheckNow : public QObject
{
    Q_OBJECT
public:
    explicit CheckNow(m &store, QObject *parent = nullptr);
    ~CheckNow() override;

    // done receives the exit code once the pass has ended and the lines are out.
    void run(std::function<void(int exitCode)> done);

private:
    void conclude();

    m &m_store;
    std::unique_ptr<DesktopOperations> m_desktop;
    std::unique_ptr<AlertDispatch> m_alerts;
    std::unique_ptr<CheckEngine> m_engine;
    QMap<qint16, QString> m_lines; // by site id: the pass's order
    bool m_anyDown = false;
    QString m_failure;
    std::function<void(int)> m_done;
};

} // namespace sentrel::cli
