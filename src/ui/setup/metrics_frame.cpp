/*
 * Builds the group box for the metrics settings, copies its two fields to and from Settings, and
 * explains in a label what the typed address would expose. Each change of the address, typed or
 * loaded, passes through exposureText, so the label follows the field without a call from outside.
 * Saving takes two steps: the caller asks addressError first, and calls store when the answer is
 * empty, since store itself checks nothing.
 */
#include "ui/setup/metrics_frame.h"

#include "metrics/listen_address.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace sentrel {

MetricsFrame::MetricsFrame(QWidget *parent)
    : QGroupBox(QStringLiteral("Metrics for Prometheus"), parent),
      m_listen(new QLineEdit),
      m_file(new QLineEdit),
      m_exposure(new QLabel)
{
    setObjectName(QStringLiteral("fraMetrics"));
    m_listen->setObjectName(QStringLiteral("tMetricsListen"));
    m_listen->setPlaceholderText(QStringLiteral("off; e.g. 127.0.0.1:9469"));
    m_file->setObjectName(QStringLiteral("tMetricsFile"));
    m_file->setPlaceholderText(QStringLiteral("off; e.g. a .prom file of the textfile collector"));
    m_exposure->setObjectName(QStringLiteral("lblMetricsExposure"));
    m_exposure->setWordWrap(true);
    auto *grid = new QGridLayout(this);
    auto *listenLabel = new QLabel(QStringLiteral("Serve at"));
    listenLabel->setBuddy(m_listen);
    auto *fileLabel = new QLabel(QStringLiteral("Write to"));
    fileLabel->setBuddy(m_file);
    grid->addWidget(listenLabel, 0, 0);
    grid->addWidget(m_listen, 0, 1);
    grid->addWidget(fileLabel, 1, 0);
    grid->addWidget(m_file, 1, 1);
    grid->addWidget(m_exposure, 2, 0, 1, 2);
    connect(m_listen, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_exposure->setText(exposureText(text)); });
    // textChanged fires only when the text really changes, so loading an empty address into the
    // empty field would leave the label blank without this first call.
    m_exposure->setText(exposureText(QString()));
}

void MetricsFrame::load(const Settings &settings)
{
    // When the text differs, this also updates the exposure label through the textChanged
    // connection.
    m_listen->setText(settings.metricsListen);
    m_file->setText(settings.metricsFile);
}

void MetricsFrame::store(Settings &settings) const
{
    settings.metricsListen = m_listen->text().trimmed();
    settings.metricsFile = m_file->text().trimmed();
}

QString MetricsFrame::addressError() const
{
    // Blank text means that serving is off, so it is accepted without asking the parser.
    if (m_listen->text().trimmed().isEmpty())
        return {};
    return metrics::parseListenAddress(m_listen->text()).error;
}

QString MetricsFrame::exposureText(const QString &listenText)
{
    // The cases run from no address through a refused one to ever wider readers; the parsed host
    // is used only once isValid has passed.
    if (listenText.trimmed().isEmpty())
        return QStringLiteral("Not served. 127.0.0.1:9469 serves this machine alone.");
    const metrics::ListenAddress address = metrics::parseListenAddress(listenText);
    if (!address.isValid())
        return address.error;
    if (address.host.isLoopback())
        return QStringLiteral("Only programs on this machine can read the metrics.");
    // Asked before the last sentence, which names one host and would mislead for an address that
    // stands for all of them.
    if (address.allInterfaces())
        return QStringLiteral("Every machine that reaches this one, on any of its networks, can "
                              "read your sites' addresses and states: allow only Prometheus "
                              "in the firewall.");
    return QStringLiteral("Every machine that reaches %1 can read your sites' addresses and "
                          "states.")
        .arg(address.host.toString());
}

} // namespace sentrel
