#pragma once

#include <QFrame>

namespace sentrel {

// The pass progress bar: the bar `pb1` that grows from the left of its track,
// under the grid, while a check pass runs. The track says when its width
// changes, as the bar's full width follows it.
class PassProgressBar : public QFrame
{
    Q_OBJECT
public:
    explicit PassProgressBar(QWidget *parent);

    void setBarWidth(int width);
    void setBarColour(const QColor &colour);

Q_SIGNALS:
    void trackResized(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QFrame *m_pb1;
};

} // namespace sentrel
