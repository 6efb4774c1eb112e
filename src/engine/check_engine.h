#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

class QNetworkAccessManager;

namespace sentrel {

class Inet;
class SqliteTransaction;
class m;

// The check engine: the scheduler that counts down to the next due site, the
// check pass that fetches the due sites on up to five request slots and judges
// each page, and the run state shown on the three lights. It runs on the event
// loop without a window; what the window shows is sent out as signals.
class CheckEngine : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxSockets = 5;
    // How long the checks wait after a failure to record or read their data.
    static constexpr int backOffSeconds = 60;

    CheckEngine(m &store, QNetworkAccessManager *manager, QObject *parent = nullptr);
    ~CheckEngine() override;

    // Raises the alerts for a site a check found down and calls done when they
    // have gone out (a mail conversation takes a while); the pass resumes then.
    using AlertSender = std::function<void(qint16 idSite, std::function<void()> done)>;
    void setAlertSender(AlertSender sendAlerts);
    // The same for alerts that are raised at once.
    void setAlertSender(std::function<void(qint16 idSite)> sendAlerts);
    // The width of the grid, which the progress bar of a pass spans.
    void setProgressTrackWidth(int width) { m_trackWidth = width; }

    // Run control.
    void startChecking();
    void stopChecking();
    void tmrCheckSitesTick();
    static QString formatCountdown(qint32 seconds);
    void indicators(const QString &state);
    void blinkStep();
    bool isRunning() const { return m_isRunning; }
    bool isChecking() const { return m_isChecking; }
    qint32 secondsLeft() const { return m_secondsLeft; }
    QTimer &tmrCheckSites() { return m_tmrCheckSites; }
    QTimer &tmrInet() { return m_tmrInet; }

    // One pass: 0 = the active sites that are due, 1 = every active site.
    void checkSites(qint16 mode);

    // The request pool, as the pass sees it.
    void initSockets(const QStringList &urls);
    void killAllSockets();
    QList<int> getAryFreeSockets() const;
    void saveSocketData(qint16 iSocketID);
    void testInetConnection();
    int socketCount() const { return m_socketCount; }
    int siteCount() const { return m_siteCount; }

    // Colours as 32-bit numbers, red in the low byte.
    static constexpr quint32 rgb(quint32 r, quint32 g, quint32 b) { return r | g << 8 | b << 16; }

Q_SIGNALS:
    void statusText(const QString &text);
    void brighten(qint16 idSite, bool lighter);
    void siteRowChanged(qint16 idSite);
    // A site's result is recorded (log row, status, counter): up or down, and
    // the failure text of its request, empty when the request got an answer.
    void siteChecked(qint16 idSite, const QString &url, bool up, const QString &failure);
    void progressBarChanged(int width);
    // The six bars of the lights: red upper, red lower, yellow upper, yellow
    // lower, green upper, green lower.
    void lightsChanged(const QList<quint32> &colours);
    // The state the lights show: "start" (green), "pause" (yellow), "stop"
    // (red), or another word when none is lit.
    void lightsStateChanged(const QString &state);
    void runTimeRestarted();
    // A store or other failure the user should see; the pass ends cleanly.
    // Emitted once for a run of failures; while its receiver shows it no pass
    // starts, then the checks wait backOffSeconds and retry by themselves.
    void failed(const QString &message);
    void passFinished();

private:
    enum class Phase { Idle, Launch, Drain };
    struct PassSite
    {
        qint16 idSite = 0;
        QString url;
        QString method;
        QString userName;
        QString password;
    };

    void pump();
    void pumpSoon();
    bool launch();
    void enterDrain();
    void drainIfAllFree();
    void finish();
    void startSite(int slot, int position);
    void takeResult(int slot);
    void recordResult(qint16 idSite, bool up, std::function<void()> recorded);
    void commitBatch();
    void slotStateChanged(int index, int state);
    void recordSlotFailure(int index, int code, const QString &text);
    // Runs one step from the event loop; a failure ends the pass and is reported.
    void guarded(const std::function<void()> &step);
    void reportFailure(const QString &message);
    // True while the checks wait after a failure; says so on the status line.
    bool backingOff();
    void endBackOff();

    m &m_store;
    QNetworkAccessManager *m_manager;
    AlertSender m_sendAlerts;
    bool m_alertPending = false;
    SqliteTransaction *m_batch = nullptr; // the open commit of the result being recorded
    int m_trackWidth = 0;

    // Run state.
    bool m_isRunning = false;
    bool m_isChecking = false;
    qint32 m_secondsLeft = 0;
    QTimer m_tmrCheckSites;
    QTimer m_tmrInet;
    QTimer m_pumpTimer;
    quint32 m_indicatorColor[3];
    quint32 m_dimColor[3];
    bool m_blinkPhase = false;

    // Failures: the notice being shown, the failure waited out, when to retry.
    bool m_failureShown = false;
    bool m_failing = false;
    QString m_failure;
    QDateTime m_retryAt;

    // The pass: positions 1..siteCount, slots 1..socketCount; index 0 unused.
    Phase m_phase = Phase::Idle;
    int m_next = 0;
    int m_unit = 0;
    int m_barWidth = 0;
    int m_siteCount = 0;
    int m_socketCount = 0;
    std::vector<PassSite> m_passSites;
    QStringList m_siteUrls;
    QStringList m_siteContent;
    QList<qint32> m_siteErrCode;
    QStringList m_siteErrDescription;
    std::vector<QPointer<Inet>> m_inet;
    QList<qint32> m_socketState;
    QList<bool> m_socketDone;
    QStringList m_socketContent;
    QList<qint32> m_socketSite;
    QList<qint32> m_socketErrCode;
    QStringList m_socketErrDescription;
};

} // namespace sentrel
