#pragma once

#include "metrics/metrics_snapshot.h"

#include <QString>

#include <memory>

namespace sentrel::metrics {

// Writes the metrics in the text format to path as a whole: into a new file
// beside it, renamed over it once complete, so that a reader (the node
// exporter's textfile collector) never sees half a file. Answers the reason
// when it could not, the file then as it was; empty when written.
QString writeMetricsFile(const QString &path, std::shared_ptr<const MetricsSnapshot> snapshot);

} // namespace sentrel::metrics
