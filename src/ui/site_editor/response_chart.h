#pragma once

#include "report/site_history.h"

#include <QList>
#include <QPointF>
#include <QWidget>

#include <utility>

namespace sentrel {

// A chart of a site's response times over a span of time: a line through the
// answered checks, broken wherever no answer came between two of them (a
// check that got none, or a stretch without checks much longer than their
// usual spacing), a red mark at the foot of the chart for each check that
// found the site down, and "no answers" over each stretch without answers.
// Its model is what it draws: the line's pieces as (seconds since the chart's
// start, milliseconds), the marks and the stretches in seconds.
class ResponseChart : public QWidget
{
    Q_OBJECT
public:
    // The shortest span the chart covers, so that a single check has room.
    static constexpr qint64 minimumSpanSeconds = 5 * 60;

    explicit ResponseChart(QWidget *parent = nullptr);

    // The checks from earliest to now, oldest first (others are left out):
    // the chart spans them, from the first of them to now.
    void setChecks(
        const QList<LoggedCheck> &checks, const QDateTime &earliest, const QDateTime &now);

    const QList<QList<QPointF>> &responseLine() const { return m_line; }
    // The line's points, piece after piece.
    QList<QPointF> responsePoints() const;
    const QList<qreal> &downMarks() const { return m_downMarks; }
    // From the answer before each run of checks without one (or the chart's
    // start) to the answer after it (or now).
    const QList<std::pair<qreal, qreal>> &noAnswerStretches() const { return m_noAnswers; }
    // What the chart says in place of a line: "no checks" when it has none.
    QString placeholder() const;
    // The top of the time scale, in milliseconds: a round figure above the slowest point.
    qint64 scaleMs() const { return m_scaleMs; }
    qint64 spanSeconds() const { return m_spanSeconds; }

    // A stretch of time as the chart's labels read it: "45 min", "6 h", "7 d".
    static QString durationText(qint64 seconds);

    QSize sizeHint() const override { return {460, 200}; }
    QSize minimumSizeHint() const override { return {280, 130}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintScale(QPainter &painter, const QRect &plot) const;

    QList<QList<QPointF>> m_line;
    QList<qreal> m_downMarks;
    QList<std::pair<qreal, qreal>> m_noAnswers;
    bool m_checked = false;
    qint64 m_scaleMs = 100;
    qint64 m_spanSeconds = 1;
};

} // namespace sentrel
