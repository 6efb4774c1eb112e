/*
 * Sends a HEAD request to every address at once and boils the endings down to one verdict: the
 * first complete answer wins, while failure is told only once the last open request has failed.
 * Each ending goes through ended(), which takes the callback out before calling it, so a run
 * reports at most once. A run number keeps queued endings of an earlier run out of the next.
 */
#include "engine/canary_probe.h"

#include "base/http_url.h"
#include "engine/inet.h"

#include <QTimer>

#include <algorithm>

namespace sentrel {

CanaryProbe::CanaryProbe(TransferSession session, QObject *parent)
    : QObject(parent), m_session(std::move(session))
{
}

CanaryProbe::~CanaryProbe()
{
    cancel();
}

QStringList CanaryProbe::addressesOf(const QString &setting)
{
    QStringList addresses;
    for (const QString &line : setting.split(QLatin1Char('\n'))) {
        const QString address = line.trimmed();
        if (!address.isEmpty() && httpUrlProblem(address).isEmpty()
            && addresses.size() < maxAddresses)
            addresses << address;
    }
    return addresses;
}

QString CanaryProbe::lineProblemOf(const QString &setting)
{
    int number = 0;
    for (const QString &line : setting.split(QLatin1Char('\n'))) {
        ++number;
        const QString address = line.trimmed();
        if (address.isEmpty())
            continue;
        // Both strings go into one arg() call, so a "%3" inside an address is not taken for a
        // placeholder.
        if (const QString problem = httpUrlProblem(address); !problem.isEmpty())
            return QStringLiteral("line %1: \"%2\" is %3").arg(number).arg(address.left(60), problem);
    }
    return QString();
}

void CanaryProbe::start(
    const QStringList &addresses, int waitSeconds, const ProxyConfig &proxy, Done done)
{
    cancel();
    m_done = std::move(done);
    m_addresses = addresses.mid(0, maxAddresses);
    m_failures = QStringList(m_addresses.size(), QString());
    m_open = static_cast<int>(m_addresses.size());
    const quint64 run = m_run;
    // Told from the event loop, so done never runs inside start(); index -1 belongs to no address
    // and skips the counting in ended().
    if (m_open == 0) {
        QTimer::singleShot(0, this, [this, run] {
            if (run == m_run)
                ended(-1, false, QStringLiteral("no canary address is set"));
        });
        return;
    }
    for (int i = 0; i < m_addresses.size(); ++i) {
        auto *inet = new Inet(m_session, this);
        m_asks.append(inet);
        inet->setRequestTimeout(std::clamp(waitSeconds, 1, maxWaitSeconds));
        inet->setURL(m_addresses[i]);
        inet->setProxy(proxy);
        connect(inet, &Inet::StateChanged, this, [this, i, inet](int state) {
            if (state == Inet::icResponseCompleted)
                ended(i, true, QString());
            else if (state == Inet::icError)
                ended(i, false, inet->ResponseInfo());
        });
        if (!inet->Execute(QStringLiteral("HEAD"), {}, {})) {
            // Told from the event loop, as every other ending.
            const QString why = inet->ResponseInfo();
            QTimer::singleShot(0, this, [this, run, i, why] {
                if (run == m_run)
                    ended(i, false, why);
            });
        }
    }
}

void CanaryProbe::cancel()
{
    ++m_run; // what the asks of before still send is not heard
    m_done = nullptr;
    for (const QPointer<Inet> &inet : std::as_const(m_asks)) {
        if (inet) {
            // Disconnected first, so that a state change caused by Cancel() cannot come back into
            // ended().
            inet->disconnect(this);
            inet->Cancel();
            inet->deleteLater();
        }
    }
    m_asks.clear();
    m_open = 0;
}

void CanaryProbe::ended(int index, bool answered, const QString &failure)
{
    if (!m_done)
        return;
    if (!answered && index >= 0) {
        m_failures[index] = failure;
        // With three addresses the first two failures leave 2 and 1 open and return; the third
        // leaves 0 and reports.
        if (--m_open > 0)
            return;
    }
    const QString firstFailure = answered || index < 0
        ? failure
        : m_addresses.constFirst() + QStringLiteral(": ") + m_failures.constFirst();
    // cancel() clears m_done, so the callback is moved out first; called last, it may start the
    // next run.
    Done done = std::exchange(m_done, nullptr);
    cancel();
    done(answered, firstFailure);
}

} // namespace sentrel
