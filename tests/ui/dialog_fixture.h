#pragma once

#include "base/clock.h"
#include "store/password_protector.h"
#include "store/store.h"
#include "support/named_widget.h"
#include "support/recording_system.h"
#include "support/store_fixture.h"
#include "support/temp_program_dir.h"
#include "support/wait.h"
#include "ui/main_window/main_window.h"
#include "ui/setup/setup_dialog.h"
#include "ui/site_editor/site_editor.h"
#include "ui/widgets/file_dialog.h"
#include "ui/widgets/message_box.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QStringList &texts, std::ostream *os)
{
    *os << '[';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            *os << ", ";
        PrintTo(texts.at(i), os);
    }
    *os << ']';
}

namespace sentrel::test {

// Lets every event already posted run, deferred deletes included.
inline void processPendingEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The one push button with this caption in the window itself (not in the
// windows it opened); null when there is none or more than one.
inline QPushButton *findButton(QWidget *window, const QString &caption)
{
    QPushButton *found = nullptr;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->window() != window || button->text() != caption)
            continue;
        if (found)
            return nullptr;
        found = button;
    }
    return found;
}

inline void click(QWidget *window, const QString &caption)
{
    QPushButton *button = findButton(window, caption);
    ASSERT_NE(button, nullptr) << "no single button \"" << caption.toStdString() << '"';
    button->click();
}

// A press and release on one row of a grid, as the user's mouse makes them.
inline void pressRow(QTableWidget *grid, int row, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint at = grid->visualItemRect(grid->item(row, 0)).center();
    QTest::mousePress(grid->viewport(), button, {}, at);
    QTest::mouseRelease(grid->viewport(), button, {}, at);
}

// The newest visible window of type T opened from parent, or null.
template <typename T> T *openedFrom(QWidget *parent)
{
    T *found = nullptr;
    for (T *candidate : parent->findChildren<T *>(Qt::FindDirectChildrenOnly))
        if (candidate->isVisible())
            found = candidate;
    return found;
}

struct PostVar
{
    QString name;
    QString value;
    friend bool operator==(const PostVar &, const PostVar &) = default;
    friend void PrintTo(const PostVar &v, std::ostream *os)
    {
        *os << v.name.toStdString() << '=' << v.value.toStdString();
    }
};

// The main window on a fresh program directory with its desktop calls
// recorded, answering message boxes and file dialogs as the test prepares.
class DialogTest : public ::testing::Test
{
protected:
    DialogTest() : clock(utcAt(QStringLiteral("2026-03-10 10:00:30")))
    {
        MessageBox::setTesting(true);
        MessageBox::clearShownTexts();
        MessageBox::setNextAnswers({});
        FileDialog::setTesting(true);
        master::Setup setup;
        setup.programDirectory = dir.path();
        setup.passwordKey = PasswordProtector::generateKey();
        setup.clock = &clock;
        setup.system = &system;
        window = std::make_unique<master>(setup);
    }

    ~DialogTest() override
    {
        window->close();
        window.reset();
        processPendingEvents();
        MessageBox::setTesting(false);
        FileDialog::setTesting(false);
    }

    m &store() { return window->store(); }

    qint16 addSite(const QString &url, const QString &method = QStringLiteral("get"))
    {
        const qint16 id = store().addSite();
        changeSite(store(), id, [&](Site &site) {
            site.url = url;
            site.method = method;
        });
        return id;
    }

    // A site as the store reads it; an empty one when there is no such site.
    Site stored(qint16 id) { return store().site(id).value_or(Site()); }

    QList<PostVar> storedPostVars(qint16 id)
    {
        QList<PostVar> list;
        for (const sentrel::PostVar &var : store().postVars(id))
            list.append({var.name, var.value});
        return list;
    }

    QList<PostVar> gridPostVars(const site &editor)
    {
        QList<PostVar> list;
        const QTableWidget *grid = control<QTableWidget>(&editor, "grid1");
        for (int row = 0; row < grid->rowCount(); ++row)
            list.append({grid->item(row, 0)->text(), grid->item(row, 1)->text()});
        return list;
    }

    // The site editor the main window opened last, while it exists.
    site *siteEditor() const { return newestWindow<site>(window.get()); }
    // The setup dialog once the main window has made it.
    frmControl *setupDialog() const { return newestWindow<frmControl>(window.get()); }

    // Opens the editor as the main window does and waits until it shows.
    site *openEditor(qint16 id)
    {
        window->editSite(id);
        site *editor = siteEditor();
        if (editor && !QTest::qWaitForWindowExposed(editor, waitMs))
            ADD_FAILURE() << "the editor never showed";
        return editor;
    }

    // Whether the editor has been left and destroyed.
    bool editorGone()
    {
        processPendingEvents();
        return siteEditor() == nullptr;
    }

    static QStringList messages() { return MessageBox::shownTexts(); }

    TempProgramDir dir;
    ManualClock clock;
    RecordingSystem system;
    std::unique_ptr<master> window;
};

template <typename Param>
class DialogTestWithParam : public DialogTest, public ::testing::WithParamInterface<Param>
{
};

} // namespace sentrel::test
