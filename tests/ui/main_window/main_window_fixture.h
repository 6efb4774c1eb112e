#pragma once

#include "base/clock.h"
#include "base/timestamp.h"
#include "engine/check_engine.h"
#include "store/password_protector.h"
#include "store/store.h"
#include "support/named_widget.h"
#include "support/recording_system.h"
#include "support/store_fixture.h"
#include "support/temp_program_dir.h"
#include "support/wait.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/picture_button.h"
#include "ui/setup/setup_dialog.h"
#include "ui/site_editor/site_editor.h"
#include "ui/widgets/message_box.h"

#include <QApplication>
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QStringList>
#include <QAbstractItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QColor &colour, std::ostream *os)
{
    *os << "rgb(" << colour.red() << ", " << colour.green() << ", " << colour.blue() << ')';
}

inline void PrintTo(const QStringList &texts, std::ostream *os)
{
    *os << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace sentrel::test {

inline const QColor green(115, 219, 159);
inline const QColor red(192, 48, 48);
inline const QColor grey(160, 160, 160);
inline const QColor notChecked(216, 216, 216); // neutral: no check recorded yet

// A row colour lightened (d = 32) or darkened (d = -32) as brighten does it.
inline QColor shifted(const QColor &colour, int d)
{
    return QColor(colour.red() + d, colour.green() + d, colour.blue() + d);
}

// Lets every event already posted run, deferred deletes included.
inline void processPendingEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The main window on a fresh program directory, its store's clock in the
// test's hands and its desktop calls recorded. Sites are put into the database
// before the window opens it, so that start-up is what fills the grid.
class MasterTest : public ::testing::Test
{
protected:
    MasterTest()
        : clock(utcAt(QStringLiteral("2026-03-10 10:00:30"))), key(PasswordProtector::generateKey())
    {
        MessageBox::setTesting(true);
        MessageBox::clearShownTexts();
    }

    ~MasterTest() override
    {
        closeWindow();
        MessageBox::setTesting(false);
    }

    // The store on the program directory while no window has it open.
    m &database()
    {
        if (!seedStore)
            seedStore = std::make_unique<m>(dir.path(), PasswordProtector(key), clock);
        return *seedStore;
    }

    // A site saved as the site editor saves it, checked every minute.
    qint16 addSite(const QString &url, bool active = true)
    {
        const qint16 id = database().addSite();
        changeSite(database(), id, [&](Site &site) {
            site.url = url;
            site.method = QStringLiteral("get");
            site.active = active;
            site.interval = 1;
        });
        return id;
    }

    // A site whose last check, a minute ago, found it up or down.
    void markChecked(qint16 id, bool up)
    {
        database().connection().run(
            QStringLiteral("update sites set status = ?, lastChecked = ? where idSite = ?"),
            {up, timestamp::toStored(clock.nowUtc().addSecs(-60)), id});
    }

    // The site alerts ops@example.org by mail, through the mail server on
    // 127.0.0.1 at mailPort.
    void alertByMail(qint16 id, quint16 mailPort)
    {
        changeSite(database(), id, [](Site &site) {
            site.alertEmail = true;
            site.email = QStringLiteral("ops@example.org");
        });
        database().saveFile(dir.file(QStringLiteral("email.txt")), QStringLiteral("~url~ is down"));
        changeSettings(database(), [&](Settings &values) {
            values.emailAlerts = true;
            values.senderEmail = QStringLiteral("alerts@example.com");
            values.smtpServer = QStringLiteral("127.0.0.1:") + QString::number(mailPort);
        });
    }

    struct SiteInEachState
    {
        qint16 up;
        qint16 down;
        qint16 inactive;
    };
    // An active site that is up, an active one that is down and an inactive one.
    SiteInEachState addSiteInEachState()
    {
        SiteInEachState ids{};
        ids.up = addSite(QStringLiteral("http://up.example/"));
        markChecked(ids.up, true);
        ids.down = addSite(QStringLiteral("http://down.example/"));
        markChecked(ids.down, false);
        ids.inactive = addSite(QStringLiteral("http://off.example/"), false);
        return ids;
    }

    master::Setup setup()
    {
        master::Setup s;
        s.programDirectory = dir.path();
        s.passwordKey = key;
        s.clock = &clock;
        s.system = &system;
        return s;
    }

    // Constructs the window (start-up runs in the constructor).
    void open()
    {
        seedStore.reset();
        window = std::make_unique<master>(setup());
    }

    // Opens the window and shows it, as the program does.
    void openShown()
    {
        open();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), waitMs));
    }

    void closeWindow()
    {
        if (!window)
            return;
        window->close();
        window.reset();
        processPendingEvents();
    }

    // The site grid, a view of the sites through its filter and sort: rows and
    // cells as the user sees them.
    QTableView &grid() const { return *control<QTableView>(window, "grid1"); }
    QModelIndex at(int row, int column) const { return grid().model()->index(row, column); }
    int rows() const { return grid().model()->rowCount(); }
    QVariant cellData(int row, int column, int role) const
    {
        const QModelIndex index = at(row, column);
        return index.isValid() ? index.data(role) : QVariant();
    }
    QString cell(int row, int column) const
    {
        const QModelIndex index = at(row, column);
        return index.isValid() ? index.data().toString() : QStringLiteral("<no item>");
    }
    QColor cellColour(int row, int column) const
    {
        return cellData(row, column, Qt::BackgroundRole).value<QBrush>().color();
    }
    QRect cellRect(int row, int column) const { return grid().visualRect(at(row, column)); }

    // The grid row showing a site, -1 when none does.
    int rowOf(qint16 id) const
    {
        for (int row = 0; row < rows(); ++row)
            if (cell(row, 0) == QString::number(id))
                return row;
        return -1;
    }

    // The lights with a bar lit bright: "red", "yellow", "green". The lit light
    // blinks between its two bars, so one bright bar is enough.
    QStringList litLights() const
    {
        const QColor bright[3] = {QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 255, 0)};
        const char *names[3] = {"red", "yellow", "green"};
        QStringList lit;
        for (int light = 0; light < 3; ++light) {
            for (int element = 0; element < 2; ++element) {
                const QColor bar = indicatorBar(light, element)->palette().color(QPalette::Window);
                if (bar == bright[light]) {
                    lit << QString::fromLatin1(names[light]);
                    break;
                }
            }
        }
        return lit;
    }

    PictureButton *pictureButton(const char *name) const
    {
        return control<PictureButton>(window, name);
    }

    // One of the two bars of light 0 (red), 1 (yellow) or 2 (green).
    QFrame *indicatorBar(int light, int element) const
    {
        const auto *indicator = control<QWidget>(
            window, QStringLiteral("indicator%1").arg(light + 1).toLatin1().constData());
        return indicator->findChildren<QFrame *>(Qt::FindDirectChildrenOnly).at(element);
    }

    // The site editor the window opened last, while it exists.
    site *siteEditor() const { return newestWindow<site>(window.get()); }
    // The setup dialog once the window has made it.
    frmControl *setupDialog() const { return newestWindow<frmControl>(window.get()); }

    QString status() const { return control<QLabel>(window, "lStatus")->text(); }

    TempProgramDir dir;
    ManualClock clock;
    QByteArray key;
    RecordingSystem system;
    std::unique_ptr<m> seedStore;
    std::unique_ptr<master> window;
};

} // namespace sentrel::test
