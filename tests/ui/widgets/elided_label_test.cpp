// The one-line label of the status line: its size hints and its painting.
#include "ui/widgets/elided_label.h"

#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// The status line keeps its size hints for a number of lines: as the texts
// change, its height hint stays the one a label of the same text asks for.
TEST(ElidedLabelTest, HeightHintFollowsTheTextAsALabelsDoes)
{
    ElidedLabel line;
    line.setMinimumHeight(20);
    QLabel twin;
    twin.setMinimumHeight(20);
    for (const QString &text :
        {u"Testing: http://a.example/"_s, u"Testing: http://b.example/"_s, u"two\nlines"_s,
            u"three\nlines\nnow"_s, u"<b>rich</b><br>text"_s, u"one again"_s, QString()}) {
        line.setText(text);
        twin.setText(text);
        EXPECT_EQ(line.sizeHint().height(), twin.sizeHint().height()) << text.toStdString();
        EXPECT_EQ(line.minimumSizeHint().height(), twin.minimumSizeHint().height())
            << text.toStdString();
        EXPECT_EQ(line.sizeHint().width(), 0);
    }
    QFont larger = line.font();
    larger.setPointSize(larger.pointSize() * 3);
    line.setFont(larger);
    twin.setFont(larger);
    EXPECT_EQ(line.sizeHint().height(), twin.sizeHint().height()) << "a new font";
}

// A label painted as the status line was before it drew a fitting line from
// one shaping: every line elided by the font's measure, then drawText.
class DrawTextLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        QString line = text();
        line.replace(u'\n', u' ');
        painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine,
            fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width()));
    }
};

// The status line looks the same, pixel for pixel, whether a text fits whole
// or is cut, whatever its characters.
TEST(ElidedLabelTest, PaintsEveryTextAsDrawTextDoes)
{
    const QString texts[] = {u"Testing: http://127.0.0.1:50123/site/17"_s, u"Ready ..."_s, u"x"_s,
        u"Store error, next check in 00:59: database is locked"_s, u"trailing blanks   "_s,
        u"  leading blanks"_s, u"two\nlines"_s, u"tab\there"_s,
        u"Testing: http://b\u00fccher.example/\u65e5\u672c\u8a9e/\u2713"_s,
        u"\u05e9\u05dc\u05d5\u05dd http://example.org/"_s, u"fi ffl AV To Wa kerning"_s,
        u"Testing: http://very-long-host-name.example/"_s + QString(300, u'x'), QString()};
    for (const int width : {400, 120}) {
        for (const QString &text : texts) {
            ElidedLabel line;
            DrawTextLabel reference;
            for (QLabel *label :
                {static_cast<QLabel *>(&line), static_cast<QLabel *>(&reference)}) {
                label->setMinimumHeight(20);
                label->resize(width, 20);
                label->setText(text);
            }
            EXPECT_EQ(line.grab().toImage(), reference.grab().toImage())
                << width << " px: " << text.toStdString();
        }
    }
}

} // namespace
} // namespace sentrel::test
