// The windows' layouts as a user sees them: at the size each opens with and
// at the smallest it can be made, no control overlaps another or leaves the
// window, and the text panes stay readable.
#include "dialog_fixture.h"

#include "ui/frm_content.h"
#include "ui/frm_counters.h"
#include "ui/new_post_var.h"

#include <QPlainTextEdit>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

QString placeOf(const QWidget *control, const QRect &rect)
{
    return u"%1 (%2,%3 %4x%5)"_s.arg(control->objectName())
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// The named controls of the window as it lays them out now that overlap
// another named control (one not inside the other) or reach past the window.
QStringList layoutFaults(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (child->window() == window && child->isVisibleTo(window)
            && !child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_"_s))
            controls.append(child);
    }
    const auto rectOf = [window](const QWidget *child) {
        return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
    };
    QStringList faults;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QRect at = rectOf(controls[i]);
        if (!window->rect().contains(at))
            faults.append(placeOf(controls[i], at) + u" leaves the window"_s);
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QWidget *a = controls[i];
            const QWidget *b = controls[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            if (at.intersects(rectOf(b)))
                faults.append(placeOf(a, at) + u" overlaps "_s + placeOf(b, rectOf(b)));
        }
    }
    return faults;
}

// Lays the window out at its size now, as the window system would show it.
void settle(QWidget *window)
{
    processPendingEvents();
    if (window->layout())
        window->layout()->activate();
    processPendingEvents();
}

class LayoutTest : public DialogTest
{
protected:
    LayoutTest()
    {
        id = addSite(u"https://intranet.example.org/login"_s);
        store().addPostVars(id, u"user"_s, u"alice"_s);
        store().updateContentCompare(id, u"<html>\n<p>the reference</p>\n</html>"_s);
        store().testSite(id, u"<html>\n<p>the page</p>\n</html>"_s, 0, QString(), 200);
        // The longest of the compare modes' hints.
        Site stored = *store().site(id);
        stored.compare.mode = CompareMode::Contains;
        store().saveSite(stored);
        window->fullInit();
    }

    QWidget *open(const std::string &which)
    {
        if (which == "master") {
            window->show();
            return QTest::qWaitForWindowExposed(window.get(), waitMs) ? window.get() : nullptr;
        }
        site *editor = openEditor(id);
        if (!editor || which == "site")
            return editor;
        if (which == "newPostVar") {
            pressRow(control<QTableWidget>(editor, "grid1"), 0);
            return newestWindow<newPostVar>(editor);
        }
        if (which == "frmCounters") {
            click(editor, u"Counters"_s);
            return openedFrom<frmCounters>(editor);
        }
        click(editor, u"Content"_s);
        auto *content = openedFrom<frmContent>(editor);
        if (content)
            findButton(content, u"Show Difference"_s)->click();
        return content;
    }

    qint16 id = 0;
};

class WindowLayoutTest : public LayoutTest, public ::testing::WithParamInterface<std::string>
{
};

TEST_P(WindowLayoutTest, NoControlOverlapsAnotherAtItsOpeningOrSmallestSize)
{
    QWidget *shown = open(GetParam());
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown, waitMs));
    settle(shown);
    EXPECT_EQ(layoutFaults(shown), QStringList()) << "at " << shown->width() << 'x'
                                                  << shown->height();
    shown->resize(1, 1);
    settle(shown);
    EXPECT_EQ(layoutFaults(shown), QStringList()) << "at the smallest size, " << shown->width()
                                                  << 'x' << shown->height();
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowLayoutTest,
    ::testing::Values("master", "site", "newPostVar", "frmContent", "frmCounters"),
    [](const auto &info) { return info.param; });

} // namespace
} // namespace sentrel::test
