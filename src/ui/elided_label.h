#pragma once

#include <QLabel>

namespace sentrel {

// A one-line label that shows as much of its text as fits, cut with an
// ellipsis, and asks for no width of its own: however long its text, it never
// widens the window or raises the window's minimum width. text() stays the
// whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString displayedText READ displayedText)
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // What the label shows at its present width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace sentrel
