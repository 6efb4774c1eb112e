#pragma once

#include "alerts/alert_group_window.h"
#include "alerts/placeholders.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace sentrel {

class m;
class smtp;
class SystemOperations;
struct Site;

// The channels an alert goes out on. Desktop notifications are raised by the
// window and the service themselves, and reported here (reportDelivery).
enum class AlertChannel { Mail, Sound, Program, Desktop };

// Raises the alerts for a site found down, in this order: the e-mail (when the
// setting and the site's flag are both on), the sound, the program; and offers
// the small desktop operations the windows share. An alert mail that fails is
// announced (mailFailed) and kept in a short list of the latest failures.
//
// With the alertGroupSeconds setting above 0 the down and recovery alerts
// that arise within that many seconds of the first are gathered and go out
// together when the time is up: one mail to each address (a group of one
// site as the alert alone would be), then one sound, then the program once
// for each site.
class AlertDispatch : public QObject
{
    Q_OBJECT
public:
    static inline const QString mailSubject
        = QStringLiteral("A WEB SITE ERROR HAS OCCURED - message from sentrel");
    static inline const QString recoveryMailSubject
        = QStringLiteral("A WEB SITE HAS RECOVERED - message from sentrel");
    static inline const QString slowMailSubject
        = QStringLiteral("A WEB SITE IS SLOW - message from sentrel");
    static inline const QString fastMailSubject
        = QStringLiteral("A WEB SITE IS FAST AGAIN - message from sentrel");
    static constexpr int keptMailFailures = 10;

    // One alert mail that did not go out.
    struct MailFailure
    {
        QDateTime when; // UTC, on the store's clock
        QString url; // of the site the alert was for
        QString reason; // the step and the server's reply, or why no mail was composed
    };

    AlertDispatch(m &store, SystemOperations &system, QObject *parent = nullptr);
    ~AlertDispatch() override;

    // done is called when every alert for the site has gone out; alerts for
    // several sites go out one after the other. reason (why the site is down:
    // the failure text or the compare rule's reason) fills "~reason~".
    // Nothing here raises.
    // downSince (UTC) says since when in a grouped mail. With grouping on,
    // done is called at once: the alert waits in its group.
    void sendAlerts(qint16 idSite, std::function<void()> done, const QString &reason = {},
        const QDateTime &downSince = {});
    // The same alerts for a site whose certificate runs out: the mail's subject,
    // its first line and "~reason~" say "certificate expires in N days".
    void sendCertificateWarning(qint16 idSite, int days, std::function<void()> done);
    static QString certificateWarningText(int days);
    // The same channels for a site that is up again after being down for
    // downFor ("1 hour 5 minutes"; empty when not known): the mail says
    // "recovered" in its subject and body.
    void sendRecovery(qint16 idSite, const QString &downFor, std::function<void()> done);
    // The same channels for a site whose answers turned slow, or fast again
    // (never grouped: it is no incident of up and down): the mail's subject
    // says which, its first line and "~reason~" say how long the answer took
    // (text: "answered in 2400 ms, slower than 1000 ms").
    void sendSlowness(
        qint16 idSite, bool fastAgain, const QString &text, std::function<void()> done);
    // The body of a recovery mail.
    static QString recoveryMessage(const QString &url, const QString &downFor, const QString &when);
    // The alerts gathered in the open group go out now, not at the group's time.
    void sendGroupNow();
    // Whether alerts wait in the open group for its time.
    bool isGathering() const { return !m_group.isEmpty(); }
    // Calls then from the event loop once no alert waits or goes out (a group
    // still gathering counts as waiting).
    void whenIdle(std::function<void()> then);
    // Nonzero when the sound started playing.
    qint32 playWave(const QString &fname);
    // Why no sound can be played on this machine at all; empty when sounds can be.
    QString soundFailure() const;
    // Runs the program template with sample values: site 27 at productSiteRoot,
    // "a test of the program alert" as the reason; false when the program
    // could not be started.
    bool testShellExecuteAlert(const QString &exeCutable);
    void openFileFromSystem(const QString &fname);
    static bool isEmail(const QString &theAddress);
    // A program path as the first word of a command line: in double quotes
    // when it holds a blank or a quote (a quote inside is written three times),
    // as the command line is split.
    static QString quotedProgram(const QString &path);
    // The program a command line starts: its first word, quotes undone.
    static QString programOf(const QString &commandLine);

    // The latest alert mails that failed, newest first, at most keptMailFailures.
    QList<MailFailure> mailFailures() const { return m_mailFailures; }

    // An alert raised beside the dispatch (a desktop notification) went out
    // or failed: said as alertDelivered, so that it counts with the others.
    void reportDelivery(AlertChannel channel, bool sent) { Q_EMIT alertDelivered(channel, sent); }

Q_SIGNALS:
    // An alert mail failed: "Alert e-mail failed: " and the reason.
    void mailFailed(const QString &text);
    // An alert went out on a channel, or failed to (a mail not taken by its
    // server, a sound that would not play, a program that did not start, a
    // desktop notification no notification service took). A group's mail to
    // one address and its sound count once each, its program once for each site.
    void alertDelivered(AlertChannel channel, bool sent);

private:
    // One site's alert: down (for reason, since downSince), a certificate
    // warning (note), or a recovery after downFor.
    struct SiteAlertJob
    {
        qint16 idSite = 0;
        QString note; // what the alert is about, when not that the site is down
        bool recovery = false;
        QString downFor;
        QString reason; // why the site is down
        QDateTime downSince;
        QString subject; // the mail's subject, when not that of the kind above
    };
    // One mail to send.
    struct Mail
    {
        QString to;
        QString subject;
        QString message;
        QString url; // the site it is about, for a failure to name
    };
    // A job runs once the one before has finished, and ends in finishJob.
    struct Job
    {
        std::function<void()> run;
        std::function<void()> done;
    };

    // Queues a job, and starts it when no other is going out.
    void enqueue(std::function<void()> run, std::function<void()> done);
    // The alert goes out alone, or waits in the group when grouping is on.
    void sendOrGather(SiteAlertJob alert, std::function<void()> done);
    void startNextJob();
    void runSiteAlert(const SiteAlertJob &alert);
    void runGroup(const QList<SiteAlertJob> &alerts);
    // The values of a site's alert; the site as stored (an empty one when it is gone).
    AlertValues valuesOf(const Site &site, qint16 idSite, const QString &reason) const;
    // The mail of one site's alert, or none when none can be composed (said by mailNotSent).
    std::optional<Mail> siteMail(const SiteAlertJob &alert, const Site &site, const AlertValues &values);
    // Sends the mails one after the other, then calls then.
    void sendMails(QList<Mail> mails, std::function<void()> then);
    // The sound once and the program for each site's values, then the job ends.
    void afterMails(const QList<AlertValues> &programs);
    void mailNotSent(const QString &url, const QString &reason);
    void finishJob();
    void callIdleWaiters();
    bool runProgram(const QString &commandTemplate, const AlertValues &values);
    QString dateNow() const;

    m &m_store;
    SystemOperations &m_system;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    std::unique_ptr<smtp> m_mailer;
    QList<MailFailure> m_mailFailures;
    AlertGroupWindow m_groupWindow;
    QList<SiteAlertJob> m_group; // gathered while the group window is open
    QList<std::function<void()>> m_idleWaiters;
};

} // namespace sentrel
