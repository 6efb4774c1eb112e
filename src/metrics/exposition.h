#pragma once

#include "metrics/metrics_snapshot.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace sentrel::metrics {

// The two ways to write metrics that Prometheus reads: its text format 0.0.4,
// and OpenMetrics 1.0 (counter families named without "_total", "# EOF" last).
enum class ExpositionFormat { Text, OpenMetrics };

QByteArray contentTypeOf(ExpositionFormat format);
// The format a request's Accept header asks for: OpenMetrics when it names
// application/openmetrics-text (at a q above 0, in version 1.0.0 or none),
// else the text format.
ExpositionFormat formatForAccept(QByteArrayView accept);

// Writes a snapshot piece by piece, so that the text of thousands of sites
// never stands whole in memory on its way to a socket.
class ExpositionWriter
{
public:
    ExpositionWriter(std::shared_ptr<const MetricsSnapshot> snapshot, ExpositionFormat format);

    // Appends the next pieces to out until it has grown by budget bytes or
    // more (a site's lines of a family are never split); false once the whole
    // text is written.
    bool writeSome(QByteArray &out, qsizetype budget);

private:
    std::shared_ptr<const MetricsSnapshot> m_snapshot;
    ExpositionFormat m_format;
    size_t m_family = 0; // the family being written
    size_t m_site = 0; // its next site
    bool m_started = false; // its header is written (or it has no samples)
    QByteArray m_prefix; // its name and "{", which begins each of its samples
    bool m_done = false;
};

// The whole text at once, as the metrics file holds it.
QByteArray exposition(std::shared_ptr<const MetricsSnapshot> snapshot, ExpositionFormat format);

} // namespace sentrel::metrics
