#pragma once

#include "report/site_history.h"

#include <QList>
#include <QPointF>
#include <QWidget>

namespace sentrel {

// A chart of a site's response times over a span of time: a line through the
// measured checks, and a red mark at the foot of the chart for each check that
// found the site down. Its model is the two series it draws: the points as
// (seconds since the span began, milliseconds) and the marks as seconds.
class ResponseChart : public QWidget
{
    Q_OBJECT
public:
    explicit ResponseChart(QWidget *parent = nullptr);

    // The checks of [from, to], oldest first; others are left out.
    void setChecks(const QList<LoggedCheck> &checks, const QDateTime &from, const QDateTime &to);

    const QList<QPointF> &responsePoints() const { return m_points; }
    const QList<qreal> &downMarks() const { return m_downMarks; }
    // The top of the time scale, in milliseconds: a round figure above the slowest point.
    qint64 scaleMs() const { return m_scaleMs; }
    qint64 spanSeconds() const { return m_spanSeconds; }

    QSize sizeHint() const override { return {460, 200}; }
    QSize minimumSizeHint() const override { return {280, 130}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QPointF> m_points;
    QList<qreal> m_downMarks;
    qint64 m_scaleMs = 100;
    qint64 m_spanSeconds = 1;
};

} // namespace sentrel
