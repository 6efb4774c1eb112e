/*
 * Turns a site's logged checks into line pieces, down marks and stretches without answers, and
 * paints them. setChecks() does the working out and asks for a repaint; painting reads that result
 * and maps seconds and milliseconds to pixels by the current size, so a resize needs no new data.
 * The span and the scale are divisors in that mapping, so they start above zero and setChecks()
 * keeps them there.
 */
#include "ui/site_editor/response_chart.h"

#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace sentrel {

namespace {

// The smallest of 1, 2 and 5 times a power of ten that is at least ms.
qint64 roundScale(qint64 ms)
{
    // Tries 1, 2, 5, 10, 20, 50 and so on: 230 passes 200 and stops at 500, while 10 stays 10.
    qint64 power = 1;
    while (true) {
        for (const qint64 step : {1, 2, 5}) {
            if (step * power >= ms)
                return step * power;
        }
        power *= 10;
    }
}

// How long the checks may be apart before the line breaks between two
// answers: two and a half times their usual (median) spacing, so that a pause
// of monitoring is not drawn as a straight run of answers.
qreal longestGap(const QList<LoggedCheck> &checks)
{
    std::vector<qint64> gaps;
    for (qsizetype i = 1; i < checks.size(); ++i)
        gaps.push_back(checks[i - 1].at.secsTo(checks[i].at));
    // With fewer than two checks there is no spacing to judge by, and no distance counts as a
    // break.
    if (gaps.empty())
        return std::numeric_limits<qreal>::infinity();
    std::sort(gaps.begin(), gaps.end());
    const size_t middle = gaps.size() / 2;
    const qreal median = gaps.size() % 2 ? static_cast<qreal>(gaps[middle])
                                         : static_cast<qreal>(gaps[middle - 1] + gaps[middle]) / 2;
    // The median keeps one long pause from raising the limit: gaps of 300, 300, 300 and 7200 s
    // give 750 s, so the pause still breaks the line. Checks 10 s apart would give 25 s and get
    // the floor of 60.
    return std::max<qreal>(60, 2.5 * median);
}

// A number of units with one decimal where it has one: "4.5", "18".
QString unitsText(qreal units)
{
    // Rounded before the number of decimals is chosen, so 17.98 reads "18" and not "18.0".
    const qreal tenths = std::round(units * 10) / 10;
    return QLocale().toString(tenths, 'f', tenths == std::round(tenths) ? 0 : 1);
}

} // namespace

ResponseChart::ResponseChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("responseChart"));
    setAccessibleName(QStringLiteral("Response times"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString ResponseChart::durationText(qint64 seconds)
{
    // Minutes run up to two hours and hours up to three days: 5400 s reads "90 min", 7200 s "2 h"
    // and 259200 s "3 d".
    if (seconds < 2 * 3600)
        return QStringLiteral("%1 min").arg(std::llround(static_cast<double>(seconds) / 60));
    if (seconds < 3 * 24 * 3600)
        return unitsText(static_cast<qreal>(seconds) / 3600) + QStringLiteral(" h");
    return unitsText(static_cast<qreal>(seconds) / (24 * 3600)) + QStringLiteral(" d");
}

void ResponseChart::setChecks(
    const QList<LoggedCheck> &checks, const QDateTime &earliest, const QDateTime &now)
{
    m_line.clear();
    m_downMarks.clear();
    m_noAnswers.clear();
    QList<LoggedCheck> shown;
    for (const LoggedCheck &check : checks) {
        if (check.at >= earliest && check.at <= now)
            shown.append(check);
    }
    m_checked = !shown.isEmpty();
    QDateTime from = shown.isEmpty() ? earliest : shown.constFirst().at;
    // A lone check 60 s ago moves the start back to 300 s ago and lands at second 240.
    if (from.secsTo(now) < minimumSpanSeconds)
        from = now.addSecs(-minimumSpanSeconds);
    m_spanSeconds = std::max<qint64>(1, from.secsTo(now));
    setAccessibleName(QStringLiteral("Response times of the last ") + durationText(m_spanSeconds));

    const qreal gap = longestGap(shown);
    // These two carry the state through the loop. Answers at 0 and 900 s with unanswered checks at
    // 300 and 600 s give one stretch from 0 to 900 and two pieces of one point.
    std::optional<qreal> lastAnswer;
    std::optional<qreal> unansweredSince; // from the answer before the run without one
    qint64 slowest = 0;
    for (const LoggedCheck &check : shown) {
        const auto at = static_cast<qreal>(from.secsTo(check.at));
        // Independent of the answer: a check marked down that still has a response time gets both
        // a mark and a point.
        if (!check.up)
            m_downMarks.append(at);
        if (!check.responseMs) {
            if (!unansweredSince)
                unansweredSince = lastAnswer.value_or(0);
            continue;
        }
        if (unansweredSince)
            m_noAnswers.append({*unansweredSince, at});
        // The first answer always opens a piece, so last() below has one to append to and no piece
        // stays empty, which painting relies on. A break for the gap alone adds no stretch to
        // m_noAnswers.
        if (!lastAnswer || unansweredSince || at - *lastAnswer > gap)
            m_line.append(QList<QPointF>());
        m_line.last().append(QPointF(at, static_cast<qreal>(*check.responseMs)));
        unansweredSince.reset();
        lastAnswer = at;
        slowest = std::max(slowest, *check.responseMs);
    }
    if (unansweredSince)
        m_noAnswers.append({*unansweredSince, static_cast<qreal>(m_spanSeconds)});
    // The floor of 10 gives a scale when nothing answered, and makes half the scale a whole number
    // for its label.
    m_scaleMs = roundScale(std::max<qint64>(slowest, 10));
    update();
}

QList<QPointF> ResponseChart::responsePoints() const
{
    QList<QPointF> points;
    for (const QList<QPointF> &piece : m_line)
        points += piece;
    return points;
}

QString ResponseChart::placeholder() const
{
    return m_checked ? QString() : QStringLiteral("no checks");
}

void ResponseChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colours = palette();
    painter.fillRect(rect(), colours.base());
    const QFontMetrics metrics = fontMetrics();
    const int left = metrics.horizontalAdvance(QStringLiteral("%1 ms").arg(m_scaleMs)) + 8;
    const int lineHeight = metrics.height();
    // Half a line is left above because the top label is centred on the plot's edge, and room
    // below for the time labels: 200 high with 16-pixel lines gives a plot from 10 to 171 and
    // labels from 175.
    const QRect plot(left, lineHeight / 2 + 2, width() - left - 8, height() - 2 * lineHeight - 6);
    if (plot.width() < 10 || plot.height() < 10)
        return;
    const auto xOf = [&](qreal seconds) {
        return plot.left() + seconds * plot.width() / static_cast<qreal>(m_spanSeconds);
    };
    const auto yOf = [&](qreal ms) {
        return plot.bottom() - ms * plot.height() / static_cast<qreal>(m_scaleMs);
    };
    paintScale(painter, plot);

    painter.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2));
    for (const qreal at : m_downMarks)
        painter.drawLine(QPointF(xOf(at), plot.bottom()), QPointF(xOf(at), plot.bottom() - 8));
    painter.setPen(colours.color(QPalette::PlaceholderText));
    if (!m_checked)
        painter.drawText(plot, Qt::AlignCenter, placeholder());
    // "no answers" over each stretch wide enough to hold it.
    const QString noAnswers = QStringLiteral("no answers");
    const int textWidth = metrics.horizontalAdvance(noAnswers) + 8;
    for (const auto &[start, end] : m_noAnswers) {
        const QRectF stretch(QPointF(xOf(start), plot.top()), QPointF(xOf(end), plot.bottom()));
        if (stretch.width() >= textWidth)
            painter.drawText(stretch, Qt::AlignCenter, noAnswers);
    }
    painter.setPen(QPen(colours.color(QPalette::Highlight), 1.5));
    for (const QList<QPointF> &piece : m_line) {
        const QPointF first(xOf(piece.constFirst().x()), yOf(piece.constFirst().y()));
        // A path with one point would show no line, so a lone answer becomes a dot.
        if (piece.size() == 1) {
            painter.drawEllipse(first, 2, 2);
            continue;
        }
        QPainterPath path;
        path.moveTo(first);
        for (const QPointF &point : piece)
            path.lineTo(xOf(point.x()), yOf(point.y()));
        painter.drawPath(path);
    }
}

void ResponseChart::paintScale(QPainter &painter, const QRect &plot) const
{
    const QPalette colours = palette();
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.height();
    const int left = plot.left();
    const auto xOf = [&](qreal seconds) {
        return plot.left() + seconds * plot.width() / static_cast<qreal>(m_spanSeconds);
    };
    // Faint guides to read the line by: half the time scale, and each quarter
    // of the span, labelled with the time before now. Without a line they
    // would only cross out what the chart says instead.
    const bool guides = !m_line.isEmpty();
    painter.setPen(QPen(colours.color(QPalette::Midlight), 1, Qt::DotLine));
    const qreal half = plot.bottom() - plot.height() / 2.0;
    QList<std::pair<qreal, QString>> ticks;
    if (guides) {
        painter.drawLine(QPointF(plot.left(), half), QPointF(plot.right(), half));
        // A span of one hour puts guides at 900, 1800 and 2700 s, labelled "45 min", "30 min" and
        // "15 min".
        for (const int quarter : {1, 2, 3}) {
            const qreal x = xOf(static_cast<qreal>(m_spanSeconds) * quarter / 4);
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            ticks.append({x, durationText(m_spanSeconds * (4 - quarter) / 4)});
        }
    }
    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(QRect(0, plot.top() - lineHeight / 2, left - 4, lineHeight),
        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 ms").arg(m_scaleMs));
    if (guides)
        painter.drawText(QRect(0, qRound(half) - lineHeight / 2, left - 4, lineHeight),
            Qt::AlignRight | Qt::AlignVCenter, QString::number(m_scaleMs / 2));
    painter.drawText(QRect(0, plot.bottom() - lineHeight / 2, left - 4, lineHeight),
        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
    const QRect below(plot.left(), plot.bottom() + 4, plot.width(), lineHeight);
    const QString start = durationText(m_spanSeconds) + QStringLiteral(" ago");
    painter.drawText(below, Qt::AlignLeft, start);
    painter.drawText(below, Qt::AlignRight, QStringLiteral("now"));
    // A guide's label only where it clears the labels at both ends.
    const int endLabels = metrics.horizontalAdvance(start) + 4;
    // With the plot's left edge at 60 and 74 pixels kept free, a label 50 wide centred on 160
    // starts at 135, just past 134, and is drawn.
    for (const auto &[x, label] : ticks) {
        const int labelWidth = metrics.horizontalAdvance(label);
        const QRect at(qRound(x) - labelWidth / 2, below.top(), labelWidth, lineHeight);
        if (at.left() > plot.left() + endLabels && at.right() < plot.right() - endLabels)
            painter.drawText(at, Qt::AlignHCenter, label);
    }
    // Drawn last so that the frame covers the ends of the guides.
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawRect(plot);
}

} // namespace sentrel
