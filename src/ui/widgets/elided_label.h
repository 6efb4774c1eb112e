#pragma once

#include <QLabel>

class QPainter;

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
    void changeEvent(QEvent *event) override;

private:
    // QLabel lays the whole text out for its size hints, at every change of
    // text; a plain text's hints depend only on its number of lines, so they
    // are kept for that number (a status line changes its text often).
    struct Hints
    {
        qsizetype lines = -1;
        QSize minimumSize;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        int height = 0;
        int minimumHeight = 0;
    };
    const Hints &hints() const;
    // The text with its line breaks as spaces, and that line cut to the width.
    QString oneLine() const;
    QString elided(const QString &line) const;
    // Draws line from one shaping when it fits whole; false when it does not
    // (or holds what drawText treats specially), and nothing is drawn.
    bool drawIfWhole(QPainter &painter, const QString &line) const;

    mutable Hints m_hints;
};

} // namespace sentrel
