/*
 * Streams a snapshot as text through a QSaveFile in pieces, so the whole text need not be held in
 * memory at once.
 */
#include "metrics/metrics_file.h"

#include "metrics/exposition.h"

#include <QSaveFile>

namespace sentrel::metrics {

QString writeMetricsFile(const QString &path, std::shared_ptr<const MetricsSnapshot> snapshot)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    ExpositionWriter writer(std::move(snapshot), ExpositionFormat::Text);
    QByteArray piece;
    for (bool more = true; more;) {
        piece.clear();
        more = writer.writeSome(piece, 256 * 1024);
        // A short write counts as a failure too; without a commit the target stays untouched.
        if (file.write(piece) != piece.size()) {
            const QString error = file.errorString();
            file.cancelWriting();
            return error;
        }
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace sentrel::metrics
