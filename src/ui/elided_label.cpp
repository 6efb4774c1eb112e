/*
 * Draws a label's text on one line, elided to the present width, and reports size hints of width
 * 0. The heights still come from QLabel, whose measuring lays out the whole text, so hints()
 * caches them and changeEvent drops the cache when the font or style changes.
 */
#include "ui/elided_label.h"

#include <QEvent>
#include <QPainter>
#include <QTextDocument>

namespace sentrel {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidedLabel::displayedText() const
{
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
}

// The cached heights hold while the line count and the listed geometry stay the same: going from
// "up" to "down" keeps count 0 and measures nothing. Rich or word-wrapped text gets count -1 and
// is measured on every call, since newlines do not tell its height.
const ElidedLabel::Hints &ElidedLabel::hints() const
{
    const QString shown = text();
    const bool plain = textFormat() == Qt::PlainText
        || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(shown));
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
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, displayedText());
}

} // namespace sentrel
