/*
 * Paints a label's text as one line, cut with an ellipsis where it is too wide. Painting first
 * tries drawIfWhole(), which shapes the line once, and falls back to eliding and drawText() when
 * that declines. The size hints report no width and take their heights from QLabel, kept in
 * m_hints until something they depend on changes.
 */
#include "ui/widgets/elided_label.h"

#include <QEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace sentrel {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    // The Ignored policy lets a layout give the label any width, whatever its hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidedLabel::oneLine() const
{
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QString ElidedLabel::elided(const QString &line) const
{
    return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
}

QString ElidedLabel::displayedText() const
{
    return elided(oneLine());
}

const ElidedLabel::Hints &ElidedLabel::hints() const
{
    const QString shown = text();
    const bool plain = textFormat() == Qt::PlainText
        || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(shown));
    // Going from "a\nb" to "c\nd" keeps the count at 1, so the heights are reused. Rich or wrapped
    // text gets -1, which never matches and has QLabel measure at each call.
    const qsizetype lines = plain && !wordWrap() ? shown.count(QLatin1Char('\n')) : -1;
    if (lines < 0 || lines != m_hints.lines || minimumSize() != m_hints.minimumSize
        || contentsMargins() != m_hints.margins || margin() != m_hints.margin
        || indent() != m_hints.indent) {
        m_hints.lines = lines;
        m_hints.minimumSize = minimumSize();
        m_hints.margins = contentsMargins();
        m_hints.margin = margin();
        m_hints.indent = indent();
        m_hints.height = QLabel::sizeHint().height();
        m_hints.minimumHeight = QLabel::minimumSizeHint().height();
    }
    return m_hints;
}

QSize ElidedLabel::sizeHint() const
{
    return {0, hints().height};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, hints().minimumHeight};
}

void ElidedLabel::changeEvent(QEvent *event)
{
    // A new font or style lays lines out anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_hints.lines = -1;
    QLabel::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QString line = oneLine();
    if (!drawIfWhole(painter, line))
        painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, elided(line));
}

bool ElidedLabel::drawIfWhole(QPainter &painter, const QString &line) const
{
    // The common case, a line that fits, is shaped once: measured and drawn
    // from the same layout, placed as drawText places a single line. Lines
    // with characters drawText treats specially go the general way.
    const QRect area = contentsRect();
    const Qt::Alignment align = alignment();
    // Left-aligned, left-to-right lines alone are handled here, since the layout below is placed
    // from the left edge. Declining comes before anything is drawn, so the caller can still paint
    // the line its own way.
    if (line.isEmpty() || (align & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify))
        || painter.layoutDirection() != Qt::LeftToRight
        || std::any_of(line.cbegin(), line.cend(), [](QChar c) {
               return c.unicode() < 0x20 || c.unicode() == 0x9c || c == QChar::LineSeparator
                   || c == QChar::ParagraphSeparator || c.direction() == QChar::DirR
                   || c.direction() == QChar::DirAL;
           }))
        return false;
    QTextLayout layout(line, painter.font(), painter.device());
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    // Trailing spaces count towards the natural width, and so towards whether the line fits.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine shaped = layout.createLine();
    // The line is made far wider than a label so that it does not break, and its natural width is
    // that of the whole text.
    shaped.setLineWidth(0x01000000);
    shaped.setPosition(QPointF(0, 0));
    layout.endLayout();
    const qreal width = shaped.naturalTextWidth();
    if (width > area.width())
        return false;
    const qreal height = shaped.ascent() + shaped.descent();
    qreal top = 0;
    if (align & Qt::AlignBottom)
        top = area.height() - height;
    else if (align & Qt::AlignVCenter)
        top = (area.height() - height) / 2;
    const bool clip = !QRectF(area).contains(QRectF(area.x(), area.y() + top, width, height));
    // Clipping, with its save and restore of the painter, is done only when the line sticks out of
    // the area.
    if (clip) {
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
    }
    shaped.draw(&painter, QPointF(area.x(), area.y() + top));
    if (clip)
        painter.restore();
    return true;
}

} // namespace sentrel
