/*
 * Filters a site's logged checks into two series and paints them as a chart. setChecks keeps both
 * series in seconds from the start of the span, picks the time scale and asks for a repaint;
 * paintEvent only reads that state and maps it to pixels. Span and scale never fall below 1 and 10
 * there, so neither mapping divides by zero. Painting runs from back to front: guides, labels,
 * frame, down marks, then the line.
 */
#include "ui/response_chart.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace sentrel {

namespace {

constexpr qint64 secondsPerDay = 24 * 3600;

// The smallest of 1, 2 and 5 times a power of ten that is at least ms.
qint64 roundScale(qint64 ms)
{
    // Candidates rise as 1, 2, 5, 10, 20, 50 and so on, so the first that fits is the smallest:
    // 730 gives 1000, and 200 gives 200 itself.
    qint64 power = 1;
    while (true) {
        for (const qint64 step : {1, 2, 5}) {
            if (step * power >= ms)
                return step * power;
        }
        power *= 10;
    }
}

} // namespace

ResponseChart::ResponseChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("responseChart"));
    setAccessibleName(QStringLiteral("Response times of the last 24 hours"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Replaces both series. The order of the checks is kept and the line joins them in that order, so
// unsorted checks would make it run backwards.
void ResponseChart::setChecks(
    const QList<LoggedCheck> &checks, const QDateTime &from, const QDateTime &to)
{
    m_points.clear();
    m_downMarks.clear();
    // An empty or reversed span counts as one second, because xOf divides by it.
    m_spanSeconds = std::max<qint64>(1, from.secsTo(to));
    qint64 slowest = 0;
    for (const LoggedCheck &check : checks) {
        const qint64 at = from.secsTo(check.at);
        if (at < 0 || at > m_spanSeconds)
            continue;
        // A check can enter both series: one that was down but has a time gives a mark and a
        // point. One without a time leaves no gap, as the line runs on to the next point.
        if (!check.up)
            m_downMarks.append(static_cast<qreal>(at));
        if (check.responseMs) {
            m_points.append(QPointF(static_cast<qreal>(at), static_cast<qreal>(*check.responseMs)));
            slowest = std::max(slowest, *check.responseMs);
        }
    }
    m_scaleMs = roundScale(std::max<qint64>(slowest, 10));
    update();
}

void ResponseChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colours = palette();
    painter.fillRect(rect(), colours.base());
    const QFontMetrics metrics = fontMetrics();
    const QString top = QStringLiteral("%1 ms").arg(m_scaleMs);
    const int left = metrics.horizontalAdvance(top) + 8;
    const int lineHeight = metrics.height();
    // The top margin holds the upper half of the scale label, the bottom one the row of hours.
    // With a line height of 16 and a widget 200 high, the plot starts at 10 and is 162 high.
    const QRect plot(left, lineHeight / 2 + 2, width() - left - 8, height() - 2 * lineHeight - 6);
    if (plot.width() < 10 || plot.height() < 10)
        return;

    const auto xOf = [&](qreal seconds) {
        return plot.left() + seconds * plot.width() / static_cast<qreal>(m_spanSeconds);
    };
    // Pixel rows count downwards, so the time is taken off the bottom edge.
    const auto yOf = [&](qreal ms) {
        return plot.bottom() - ms * plot.height() / static_cast<qreal>(m_scaleMs);
    };

    // Faint guides to read the line by: half the time scale, and every six
    // hours of a day's span, labelled with the hours before now. Without a
    // line they would only cross out its "no data".
    const bool guides = !m_points.isEmpty();
    painter.setPen(QPen(colours.color(QPalette::Midlight), 1, Qt::DotLine));
    const qreal half = yOf(static_cast<qreal>(m_scaleMs) / 2);
    if (guides)
        painter.drawLine(QPointF(plot.left(), half), QPointF(plot.right(), half));
    QList<std::pair<qreal, QString>> hourTicks;
    if (guides && m_spanSeconds == secondsPerDay) {
        for (const int hoursAgo : {18, 12, 6}) {
            // 18 hours ago is 21600 seconds into the day, a quarter of the width.
            const qreal x = xOf(static_cast<qreal>(secondsPerDay - hoursAgo * 3600));
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            hourTicks.append({x, QStringLiteral("%1 h").arg(hoursAgo)});
        }
    }

    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(QRect(0, plot.top() - lineHeight / 2, left - 4, lineHeight),
        Qt::AlignRight | Qt::AlignVCenter, top);
    if (guides)
        painter.drawText(QRect(0, qRound(half) - lineHeight / 2, left - 4, lineHeight),
            Qt::AlignRight | Qt::AlignVCenter, QString::number(m_scaleMs / 2));
    painter.drawText(QRect(0, plot.bottom() - lineHeight / 2, left - 4, lineHeight),
        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
    const QRect below(plot.left(), plot.bottom() + 4, plot.width(), lineHeight);
    painter.drawText(below, Qt::AlignLeft, QStringLiteral("24 h ago"));
    painter.drawText(below, Qt::AlignRight, QStringLiteral("now"));
    // An hour's label only where it clears the labels at both ends.
    const int endLabels = metrics.horizontalAdvance(QStringLiteral("24 h ago")) + 4;
    for (const auto &[x, label] : hourTicks) {
        const int labelWidth = metrics.horizontalAdvance(label);
        const QRect at(qRound(x) - labelWidth / 2, below.top(), labelWidth, lineHeight);
        if (at.left() > plot.left() + endLabels && at.right() < plot.right() - endLabels)
            painter.drawText(at, Qt::AlignHCenter, label);
    }
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawRect(plot);
    painter.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2));
    // Drawn before the exit for an empty line, so failed checks show even when no time was
    // measured.
    for (const qreal at : m_downMarks)
        painter.drawLine(QPointF(xOf(at), plot.bottom()), QPointF(xOf(at), plot.bottom() - 8));
    if (m_points.isEmpty()) {
        painter.setPen(colours.color(QPalette::PlaceholderText));
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("no data"));
        return;
    }
    QPainterPath line;
    line.moveTo(xOf(m_points.first().x()), yOf(m_points.first().y()));
    for (const QPointF &point : m_points)
        line.lineTo(xOf(point.x()), yOf(point.y()));
    painter.setPen(QPen(colours.color(QPalette::Highlight), 1.5));
    painter.drawPath(line);
    // A single point gives a line without length, so a small ring marks it.
    if (m_points.size() == 1)
        painter.drawEllipse(QPointF(xOf(m_points.first().x()), yOf(m_points.first().y())), 2, 2);
}

} // namespace sentrel
