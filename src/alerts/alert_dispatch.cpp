#include "alerts/alert_dispatch.h"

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
#include <QUrl>

namespace sentrel {

AlertDispatch::AlertDispatch(m &store, SystemOperations &system, QObject *parent)
    : QObject(parent), m_store(store), m_system(system)
{
}

AlertDispatch::~AlertDispatch() = default;

QString AlertDispatch::dateNow() const
{
    return timestamp::toGeneralText(m_store.clock().nowUtc());
}

void AlertDispatch::sendAlerts(qint16 idSite, std::function<void()> done, const QString &reason)
{
    enqueue({idSite, std::move(done), QString(), false, QString(), reason});
}

void AlertDispatch::sendCertificateWarning(qint16 idSite, int days, std::function<void()> done)
{
    const QString note = certificateWarningText(days);
    enqueue({idSite, std::move(done), note, false, QString(), note});
}

void AlertDispatch::sendRecovery(qint16 idSite, const QString &downFor, std::function<void()> done)
{
    enqueue({idSite, std::move(done), QString(), true, downFor, QString()});
}

void AlertDispatch::enqueue(Job job)
{
    m_jobs.push_back(std::move(job));
    if (!m_busy)
        startNextJob();
}

QString AlertDispatch::certificateWarningText(int days)
{
    return days < 0 ? QStringLiteral("certificate has expired")
                    : QStringLiteral("certificate expires in %1 days").arg(days);
}

QString AlertDispatch::recoveryMessage(
    const QString &url, const QString &downFor, const QString &when)
{
    return QStringLiteral("The web site %1 has recovered: it is up again").arg(url)
        + (downFor.isEmpty() ? QString() : QStringLiteral(" after being down for ") + downFor)
        + QStringLiteral(".\r\n\r\nChecked %1.\r\n").arg(when);
}

void AlertDispatch::startNextJob()
{
    if (m_jobs.empty())
        return;
    m_busy = true;
    const qint16 idSite = m_jobs.front().idSite;
    const QString note = m_jobs.front().note;
    const bool recovery = m_jobs.front().recovery;
    try {
        const Settings settings = m_store.settings();
        const Site site = m_store.site(idSite).value_or(Site{});
        const AlertValues values{site.url, QString::number(idSite), site.email, localHostName(),
            localIpAddress(), m_jobs.front().reason};

        if (!(site.alertEmail && settings.emailAlerts)) {
            afterMail(values);
            return;
        }
        QString message;
        if (recovery) {
            message = recoveryMessage(site.url, m_jobs.front().downFor, dateNow());
        } else {
            try {
                message = m_store.getFile(
                    QDir(m_store.programDirectory()).filePath(QStringLiteral("email.txt")));
            } catch (const StoreError &error) {
                // Without its template no mail can be composed; the other alerts still go.
                mailNotSent(
                    site.url, QStringLiteral("the template cannot be read: ") + error.message());
                afterMail(values);
                return;
            }
            message = fillPlaceholders(message, values, false, [this] { return dateNow(); });
        }
        if (!note.isEmpty())
            message = note + QStringLiteral("\r\n\r\n") + message;

        m_mailer = std::make_unique<smtp>(m_store.clock());
        m_mailer->setWaitSeconds(settings.timeoutSeconds());
        m_mailer->setHomePageUrl(publicHomePageUrl(m_store.programDirectory()));
        m_mailer->setLocalHostName(values.localHostName);
        m_mailer->setAccount(mailAccountOf(settings));
        // 0: the port of the chosen security, 25 for the plain conversation.
        qint16 port = 0;
        const QPointer<AlertDispatch> self(this);
        const QString subject = recovery ? recoveryMailSubject
            : note.isEmpty()             ? mailSubject
                             : QStringLiteral("%1: %2 - message from sentrel").arg(site.url, note);
        m_mailer->sendEmail(settings.smtpServer, site.email, settings.senderEmail, subject, message,
            port, [self, values, url = site.url](bool sent) {
                if (!self)
                    return;
                if (sent)
                    Q_EMIT self->alertDelivered(AlertChannel::Mail, true);
                else
                    self->mailNotSent(url, self->m_mailer->failure());
                self->afterMail(values);
            });
    } catch (const std::exception &) {
        // A store failure here must not stop the pass that waits for the alerts.
        finishJob();
    }
}

void AlertDispatch::afterMail(const AlertValues &values)
{
    try {
        // Read again: the settings in force once the mail has gone.
        const Settings settings = m_store.settings();
        if (settings.soundAlerts)
            Q_EMIT alertDelivered(AlertChannel::Sound, playWave(settings.soundFile) != 0);
        if (settings.programAlerts)
            Q_EMIT alertDelivered(
                AlertChannel::Program, runProgram(settings.programCommand, values));
    } catch (const std::exception &) {
    }
    finishJob();
}

void AlertDispatch::mailNotSent(const QString &url, const QString &reason)
{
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
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_busy = false;
    if (job.done)
        job.done();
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
    const bool isUrl = asUrl.isValid() && asUrl.scheme().size() > 1;
    m_system.openUrl(isUrl ? asUrl : QUrl::fromLocalFile(fname));
}

QString AlertDispatch::quotedProgram(const QString &path)
{
    static const QRegularExpression needsQuotes(QStringLiteral("[\\s\"]"));
    if (!path.contains(needsQuotes))
        return path;
    QString quoted = path;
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
    if (theAddress.size() - theAddress.lastIndexOf(QLatin1Char('.')) - 1 > 3)
        return false;
    if (theAddress.mid(theAddress.lastIndexOf(QLatin1Char('@'))).contains(QLatin1Char('_')))
        return false;
    bool result = theAddress.count(QLatin1Char('@')) <= 1;
    for (const QChar c : theAddress) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z')
            || (u >= 'A' && u <= 'Z') || u == '_' || u == '.' || u == '@' || u == '-';
        if (!allowed)
            result = false;
    }
    return result;
}

} // namespace sentrel
