#pragma once

#include "alerts/placeholders.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

namespace sentrel {

class m;
class smtp;
class SystemOperations;

// The channels an alert goes out on. Desktop notifications are raised by the
// window and the service themselves, and reported here (reportDelivery).
enum class AlertChannel { Mail, Sound, Program, Desktop };

// Raises the alerts for a site found down, in this order: the e-mail (when the
// setting and the site's flag are both on), the sound, the program; and offers
// the small desktop operations the windows share. An alert mail that fails is
// announced (mailFailed) and kept in a short list of the latest failures.
class AlertDispatch : public QObject
{
    Q_OBJECT
public:
    static inline const QString mailSubject
        = QStringLiteral("A WEB SITE ERROR HAS OCCURED - message from sentrel");
    static inline const QString recoveryMailSubject
        = QStringLiteral("A WEB SITE HAS RECOVERED - message from sentrel");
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
    void sendAlerts(qint16 idSite, std::function<void()> done, const QString &reason = {});
    // The same alerts for a site whose certificate runs out: the mail's subject,
    // its first line and "~reason~" say "certificate expires in N days".
    void sendCertificateWarning(qint16 idSite, int days, std::function<void()> done);
    static QString certificateWarningText(int days);
    // The same channels for a site that is up again after being down for
    // downFor ("1 hour 5 minutes"; empty when not known): the mail says
    // "recovered" in its subject and body.
    void sendRecovery(qint16 idSite, const QString &downFor, std::function<void()> done);
    // The body of a recovery mail.
    static QString recoveryMessage(const QString &url, const QString &downFor, const QString &when);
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
    // desktop notification no notification service took).
    void alertDelivered(AlertChannel channel, bool sent);

private:
    struct Job
    {
        qint16 idSite;
        std::function<void()> done;
        QString note; // what the alert is about, when not that the site is down
        bool recovery = false;
        QString downFor;
        QString reason; // why the site is down
    };

    // Queues a job, and starts it when no other is going out.
    void enqueue(Job job);
    void startNextJob();
    void afterMail(const AlertValues &values);
    void mailNotSent(const QString &url, const QString &reason);
    void finishJob();
    bool runProgram(const QString &commandTemplate, const AlertValues &values);
    QString dateNow() const;

    m &m_store;
    SystemOperations &m_system;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    std::unique_ptr<smtp> m_mailer;
    QList<MailFailure> m_mailFailures;
};

} // namespace sentrel
