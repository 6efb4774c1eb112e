/*
 * Turns every alert into a job on one queue, so that the mails, sound and programs of one job are
 * dealt with before the next job starts. A job composes its mails, sendMails passes them on one by
 * one through the mailer's callback, afterMails raises the sound and the programs, and finishJob
 * removes the job and starts the next. With grouping on, alerts first collect in m_group, and the
 * whole group later becomes a single job. Each path through a job has to reach finishJob, because
 * m_busy stays set until then and the queue would stand still.
 */
#include "alerts/alert_dispatch.h"

#include "alerts/group_mail.h"
#include "alerts/local_machine.h"
#include "alerts/smtp.h"
#include "alerts/system_operations.h"
#include "base/clock.h"
#include "base/product_site.h"
#include "base/timestamp.h"
#include "store/store.h"
#include "store/store_error.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace sentrel {

AlertDispatch::AlertDispatch(m &store, SystemOperations &system, QObject *parent)
    : QObject(parent), m_store(store), m_system(system), m_groupWindow(store.clock(), this)
{
    connect(&m_groupWindow, &AlertGroupWindow::due, this, &AlertDispatch::sendGroupNow);
}

// Defined here because deleting the mailer through its unique_ptr needs the full type of smtp,
// which the header only declares.
AlertDispatch::~AlertDispatch() = default;

QString AlertDispatch::dateNow() const
{
    return timestamp::toGeneralText(m_store.clock().nowUtc());
}

void AlertDispatch::sendAlerts(
    qint16 idSite, std::function<void()> done, const QString &reason, const QDateTime &downSince)
{
    sendOrGather(
        {idSite, QString(), false, QString(), reason, downSince, QString()}, std::move(done));
}

void AlertDispatch::sendCertificateWarning(qint16 idSite, int days, std::function<void()> done)
{
    // Never grouped: it is no incident of the site's.
    const QString note = certificateWarningText(days);
    const SiteAlertJob alert{idSite, note, false, QString(), note, QDateTime(), QString()};
    enqueue([this, alert] { runSiteAlert(alert); }, std::move(done));
}

void AlertDispatch::sendRecovery(qint16 idSite, const QString &downFor, std::function<void()> done)
{
    sendOrGather(
        {idSite, QString(), true, downFor, QString(), QDateTime(), QString()}, std::move(done));
}

void AlertDispatch::sendSlowness(
    qint16 idSite, bool fastAgain, const QString &text, std::function<void()> done)
{
    // The text serves as note and as reason, so it reaches both the mail's first line and the
    // values for the program; the subject set here wins over the one siteMail would build from the
    // note.
    const SiteAlertJob alert{idSite, text, false, QString(), text, QDateTime(),
        fastAgain ? fastMailSubject : slowMailSubject};
    enqueue([this, alert] { runSiteAlert(alert); }, std::move(done));
}

void AlertDispatch::sendOrGather(SiteAlertJob alert, std::function<void()> done)
{
    int groupSeconds = 0;
    try {
        groupSeconds = m_store.settings().groupSeconds();
    } catch (const std::exception &) {
        // Without its settings the alert goes out alone, as it always did.
    }
    // A window that is open still takes the alert when the setting has meanwhile become 0 or
    // cannot be read. Sent alone, a recovery could overtake the down alert that waits in the
    // group.
    if (groupSeconds <= 0 && !m_groupWindow.isOpen()) {
        enqueue([this, alert] { runSiteAlert(alert); }, std::move(done));
        return;
    }
    // A site is listed once among the down and once among the recovered
    // sites: a later alert of the same kind takes the place of the earlier.
    const auto same = std::find_if(m_group.begin(), m_group.end(), [&](const SiteAlertJob &kept) {
        return kept.idSite == alert.idSite && kept.recovery == alert.recovery;
    });
    if (same == m_group.end()) {
        m_group.append(std::move(alert));
    } else {
        // The earliest known start of the outage survives the replacement: a second down alert
        // saying 10:03 after one saying 10:00 brings its new reason, but the mail still counts
        // from 10:00.
        const QDateTime since = same->downSince.isValid() ? same->downSince : alert.downSince;
        *same = std::move(alert);
        same->downSince = since;
    }
    // Does nothing when the window is open, so later alerts do not put off the deadline: with 60
    // seconds, alerts at 0 and at 50 both go out at about 60. A value of 0 gets here only with the
    // window already open.
    m_groupWindow.open(groupSeconds);
    if (done)
        done();
}

void AlertDispatch::sendGroupNow()
{
    // Needed when the group is sent before its time, and it must come first: callIdleWaiters calls
    // nobody while the window is open.
    m_groupWindow.close();
    if (m_group.isEmpty()) {
        callIdleWaiters();
        return;
    }
    // Emptying m_group here lets an alert that arrives while this job waits or runs begin a new
    // group.
    const QList<SiteAlertJob> alerts = std::exchange(m_group, {});
    enqueue([this, alerts] { runGroup(alerts); }, {});
}

void AlertDispatch::whenIdle(std::function<void()> then)
{
    m_idleWaiters.append(std::move(then));
    callIdleWaiters();
}

void AlertDispatch::callIdleWaiters()
{
    if (m_busy || !m_jobs.empty() || m_groupWindow.isOpen() || m_idleWaiters.isEmpty())
        return;
    // The list is emptied before the calls are scheduled, so each waiter is called once. A waiter
    // runs at a later turn of the event loop, when new alerts may already have been queued.
    const QList<std::function<void()>> waiters = std::exchange(m_idleWaiters, {});
    for (const std::function<void()> &then : waiters)
        QTimer::singleShot(0, this, then);
}

void AlertDispatch::enqueue(std::function<void()> run, std::function<void()> done)
{
    // A job without mail can run to its end inside this call, so done may have been called before
    // enqueue returns.
    m_jobs.push_back({std::move(run), std::move(done)});
    if (!m_busy)
        startNextJob();
}

QString AlertDispatch::certificateWarningText(int days)
{
    // The last day counts as not yet expired: 0 gives "certificate expires in 0 days", and only -1
    // and below give the other text.
    return days < 0 ? QStringLiteral("certificate has expired")
                    : QStringLiteral("certificate expires in %1 days").arg(days);
}

QString AlertDispatch::recoveryMessage(
    const QString &url, const QString &downFor, const QString &when)
{
    // Each arg fills only its own piece of text, so a percent sequence in the URL is not mistaken
    // for the place of the time.
    return QStringLiteral("The web site %1 has recovered: it is up again").arg(url)
        + (downFor.isEmpty() ? QString() : QStringLiteral(" after being down for ") + downFor)
        + QStringLiteral(".\r\n\r\nChecked %1.\r\n").arg(when);
}

void AlertDispatch::startNextJob()
{
    if (m_jobs.empty()) {
        callIdleWaiters();
        return;
    }
    // Set before the job runs, because a job without mail clears it again in finishJob before run
    // returns; set afterwards, it would stay on for good.
    m_busy = true;
    try {
        m_jobs.front().run();
    } catch (const std::exception &) {
        // A store failure here must not stop the pass that waits for the alerts.
        finishJob();
    }
}

AlertValues AlertDispatch::valuesOf(const Site &site, qint16 idSite, const QString &reason) const
{
    return {site.url, QString::number(idSite), site.email, localHostName(), localIpAddress(),
        reason};
}

std::optional<AlertDispatch::Mail> AlertDispatch::siteMail(
    const SiteAlertJob &alert, const Site &site, const AlertValues &values)
{
    QString message;
    if (alert.recovery) {
        message = recoveryMessage(site.url, alert.downFor, dateNow());
    } else {
        try {
            message = m_store.getFile(
                QDir(m_store.programDirectory()).filePath(QStringLiteral("email.txt")));
        } catch (const StoreError &error) {
            // Without its template no mail can be composed; the other alerts still go.
            mailNotSent(site.url, QStringLiteral("the template cannot be read: ") + error.message());
            return std::nullopt;
        }
        message = fillPlaceholders(message, values, false, [this] { return dateNow(); });
    }
    if (!alert.note.isEmpty())
        message = alert.note + QStringLiteral("\r\n\r\n") + message;
    // The order matters: a slowness alert has both a subject and a note, so its subject is tested
    // first. A certificate warning has only the note, and with 5 days left its subject is the
    // site's URL followed by ": certificate expires in 5 days - message from sentrel". Both values
    // go into one arg call, so a "%2" inside the URL stays as it is.
    const QString subject = alert.recovery ? recoveryMailSubject
        : !alert.subject.isEmpty()         ? alert.subject
        : alert.note.isEmpty()             ? mailSubject
                               : QStringLiteral("%1: %2 - message from sentrel").arg(site.url, alert.note);
    return Mail{site.email, subject, message, site.url};
}

void AlertDispatch::runSiteAlert(const SiteAlertJob &alert)
{
    const Settings settings = m_store.settings();
    const Site site = m_store.site(alert.idSite).value_or(Site{});
    const AlertValues values = valuesOf(site, alert.idSite, alert.reason);
    std::optional<Mail> mail;
    if (site.alertEmail && settings.emailAlerts)
        mail = siteMail(alert, site, values);
    // Must stay the last step: without a mail it finishes the job at once, which destroys the
    // closure that alert refers to. That is why the callback holds its own copy of values.
    sendMails(mail ? QList<Mail>{*mail} : QList<Mail>{}, [this, values] { afterMails({values}); });
}

void AlertDispatch::runGroup(const QList<SiteAlertJob> &alerts)
{
    const Settings settings = m_store.settings();
    QList<Site> sites;
    QList<AlertValues> programs;
    // The alerts (by their place in alerts) for each address, in the order of
    // each address's first alert.
    QStringList addresses;
    // Runs parallel to addresses. If alerts 0 and 2 go to one address and alert 1 to another, it
    // holds {0, 2} and {1}.
    QList<QList<qsizetype>> byAddress;
    for (qsizetype at = 0; at < alerts.size(); ++at) {
        const SiteAlertJob &alert = alerts.at(at);
        sites.append(m_store.site(alert.idSite).value_or(Site{}));
        // Added before the mail check, so that sites and programs keep the same positions as
        // alerts, and the program also runs for a site that gets no mail.
        programs.append(valuesOf(sites.last(), alert.idSite, alert.reason));
        if (!(sites.last().alertEmail && settings.emailAlerts))
            continue;
        // Addresses are compared exactly; two spellings that differ in case get separate mails.
        qsizetype address = addresses.indexOf(sites.last().email);
        if (address < 0) {
            addresses.append(sites.last().email);
            byAddress.append(QList<qsizetype>());
            address = addresses.size() - 1;
        }
        byAddress[address].append(at);
    }
    QList<Mail> mails;
    for (qsizetype address = 0; address < addresses.size(); ++address) {
        const QList<qsizetype> &group = byAddress.at(address);
        if (group.size() == 1) {
            const qsizetype at = group.constFirst();
            // Nothing is added when no mail could be composed; siteMail has reported that failure
            // already.
            if (const std::optional<Mail> alone = siteMail(alerts.at(at), sites.at(at), programs.at(at)))
                mails.append(*alone);
            continue;
        }
        QList<group_mail::Line> lines;
        QStringList urls;
        for (const qsizetype at : group) {
            const SiteAlertJob &alert = alerts.at(at);
            lines.append({sites.at(at).url, alert.recovery, alert.reason, alert.downSince,
                alert.downFor});
            urls << sites.at(at).url;
        }
        // One failure entry stands for the whole group's mail, so its url field lists all the
        // sites in it.
        mails.append({addresses.at(address), group_mail::subject(lines),
            group_mail::body(lines, dateNow()), urls.join(QStringLiteral(", "))});
    }
    sendMails(mails, [this, programs] { afterMails(programs); });
}

void AlertDispatch::sendMails(QList<Mail> mails, std::function<void()> then)
{
    // The end of the chain, also reached at once when there was nothing to send.
    if (mails.isEmpty()) {
        then();
        return;
    }
    const Mail mail = mails.takeFirst();
    // Read anew for each mail, so a change of the settings applies from the next mail on. This can
    // raise, and the callers have to end the job then.
    const Settings settings = m_store.settings();
    // The mailer before may still be unwinding its own callback: it goes at the next turn.
    if (m_mailer)
        m_mailer.release()->deleteLater();
    m_mailer = std::make_unique<smtp>(m_store.clock());
    m_mailer->setWaitSeconds(settings.timeoutSeconds());
    m_mailer->setHomePageUrl(publicHomePageUrl(m_store.programDirectory()));
    m_mailer->setLocalHostName(localHostName());
    m_mailer->setAccount(mailAccountOf(settings));
    // 0: the port of the chosen security, 25 for the plain conversation.
    qint16 port = 0;
    // If the dispatch is gone when the answer comes, the chain simply stops and done is not
    // called.
    const QPointer<AlertDispatch> self(this);
    m_mailer->sendEmail(settings.smtpServer, mail.to, settings.senderEmail, mail.subject,
        mail.message, port, [self, url = mail.url, mails, then](bool sent) {
            if (!self)
                return;
            // A failed mail does not hold up the others. The failure text is read now, before
            // sendMails or finishJob lets go of this mailer.
            if (sent)
                Q_EMIT self->alertDelivered(AlertChannel::Mail, true);
            else
                self->mailNotSent(url, self->m_mailer->failure());
            // The catch in startNextJob does not cover a callback that comes after it has
            // returned. If the settings cannot be read here, the remaining mails, the sound and
            // the programs are dropped and the job ends.
            try {
                self->sendMails(mails, then);
            } catch (const std::exception &) {
                self->finishJob();
            }
        });
}

void AlertDispatch::afterMails(const QList<AlertValues> &programs)
{
    try {
        // Read again: the settings in force once the mail has gone.
        const Settings settings = m_store.settings();
        if (settings.soundAlerts)
            Q_EMIT alertDelivered(AlertChannel::Sound, playWave(settings.soundFile) != 0);
        if (settings.programAlerts) {
            for (const AlertValues &values : programs)
                Q_EMIT alertDelivered(
                    AlertChannel::Program, runProgram(settings.programCommand, values));
        }
    } catch (const std::exception &) {
    }
    // Outside the try block, so the job ends even when the settings could not be read.
    finishJob();
}

void AlertDispatch::mailNotSent(const QString &url, const QString &reason)
{
    // Recorded before the signals, so a slot that asks for mailFailures finds this one at the
    // front.
    m_mailFailures.prepend({m_store.clock().nowUtc(), url, reason});
    while (m_mailFailures.size() > keptMailFailures)
        m_mailFailures.removeLast();
    Q_EMIT mailFailed(QStringLiteral("Alert e-mail failed: ") + reason);
    Q_EMIT alertDelivered(AlertChannel::Mail, false);
}

void AlertDispatch::finishJob()
{
    // The mailer may still be unwinding its own callback: it goes at the next turn.
    if (m_mailer)
        m_mailer.release()->deleteLater();
    // The job leaves the queue and m_busy is cleared before done is called, since done may queue
    // another alert and so start the next job.
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_busy = false;
    if (job.done)
        job.done();
    // If done has started a job, starting one here would run two at once. Otherwise this is also
    // the call that tells the idle waiters when the queue is empty.
    if (!m_busy)
        startNextJob();
}

qint32 AlertDispatch::playWave(const QString &fname)
{
    if (m_store.isStoreFile(fname))
        return 0;
    return m_system.playSound(fname) ? 1 : 0;
}

QString AlertDispatch::soundFailure() const
{
    return m_system.soundFailure();
}

bool AlertDispatch::runProgram(const QString &commandTemplate, const AlertValues &values)
{
    // The template is split into program and arguments before any value goes in,
    // so no value (a URL, an address, a date with blanks) can add, remove or
    // change an argument or the program.
    QStringList pieces = QProcess::splitCommand(commandTemplate.trimmed());
    // A blank template counts as a program that did not start.
    if (pieces.isEmpty())
        return false;
    for (QString &piece : pieces)
        piece = fillPlaceholders(piece, values, true, [this] { return dateNow(); });
    const QString program = pieces.takeFirst();
    return m_system.startProgram(program, pieces);
}

bool AlertDispatch::testShellExecuteAlert(const QString &exeCutable)
{
    try {
        // Runs at once, past the queue, and emits no alertDelivered, so a test is not counted as
        // an alert.
        const AlertValues sample{productSiteRoot(m_store.programDirectory()), QStringLiteral("27"),
            m_store.settings().senderEmail, localHostName(), localIpAddress(),
            QStringLiteral("a test of the program alert")};
        return runProgram(exeCutable, sample);
    } catch (const std::exception &) {
    }
    return false;
}

void AlertDispatch::openFileFromSystem(const QString &fname)
{
    const QUrl asUrl(fname, QUrl::StrictMode);
    // A scheme of one letter is taken for a drive: "C:/logs/a.txt" parses as a URL with the scheme
    // "c", yet is opened as a local file.
    const bool isUrl = asUrl.isValid() && asUrl.scheme().size() > 1;
    m_system.openUrl(isUrl ? asUrl : QUrl::fromLocalFile(fname));
}

QString AlertDispatch::quotedProgram(const QString &path)
{
    static const QRegularExpression needsQuotes(QStringLiteral("[\\s\"]"));
    if (!path.contains(needsQuotes))
        return path;
    QString quoted = path;
    // splitCommand reads three quotes in a row as one literal quote, so programOf can undo this.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString AlertDispatch::programOf(const QString &commandLine)
{
    const QStringList pieces = QProcess::splitCommand(commandLine.trimmed());
    return pieces.isEmpty() ? QString() : pieces.constFirst();
}

bool AlertDispatch::isEmail(const QString &theAddress)
{
    if (theAddress.size() < 5)
        return false;
    if (!theAddress.contains(QLatin1Char('@')) || !theAddress.contains(QLatin1Char('.')))
        return false;
    // At most three characters may follow the last dot: "com" passes, "info" with four does not.
    if (theAddress.size() - theAddress.lastIndexOf(QLatin1Char('.')) - 1 > 3)
        return false;
    // An underscore is accepted before the last "@" but not after it.
    if (theAddress.mid(theAddress.lastIndexOf(QLatin1Char('@'))).contains(QLatin1Char('_')))
        return false;
    bool result = theAddress.count(QLatin1Char('@')) <= 1;
    for (const QChar c : theAddress) {
        const char16_t u = c.unicode();
        // Only these ASCII characters pass, so an accented letter or a blank makes the answer
        // false.
        const bool allowed = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z')
            || (u >= 'A' && u <= 'Z') || u == '_' || u == '.' || u == '@' || u == '-';
        if (!allowed)
            result = false;
    }
    return result;
}

} // namespace sentrel
