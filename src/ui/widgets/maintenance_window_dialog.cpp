/*
 * Edits one maintenance window in a form. The constructor fills the controls from a copy of the
 * window, with defaults for values it lacks, and showKind() enables those that belong to the
 * chosen kind. On OK, save() collects the controls through typed(), has the result checked, stores
 * it and emits saved(), and only then does the dialog close. Times are shown as wall-clock times
 * of the given zone and turned back into instants when read.
 */
#include "ui/widgets/maintenance_window_dialog.h"

#include "engine/maintenance_time.h"
#include "engine/mute.h"
#include "store/store.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/dialog_keys.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/ok_cancel_row.h"
#include "ui/widgets/screen_placement.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace sentrel {

namespace {

const QString timeFormat = QStringLiteral("HH:mm");
const QString dateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");
// Starts at index 0 with Monday, while day numbers run from 1 to 7, hence the day - 1 at each use.
const char *const dayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// A UTC instant as the zone's wall clock shows it, held as a UTC value for the
// edit, which knows no zones of its own.
QDateTime wallOf(const QDateTime &utc, const QTimeZone &zone)
{
    // In a zone one hour ahead, 12:00:45 UTC becomes 13:00:00 marked as UTC. The seconds are cut
    // so that typed() can compare the result with what the edit holds.
    const QDateTime local = utc.toTimeZone(zone);
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()), QTimeZone::utc());
}

QDateTime instantOf(const QDateTime &wall, const QTimeZone &zone)
{
    // Only the date and time of the value are passed on; its UTC mark is a label for the edit and
    // must not be taken for the real zone.
    return maintenance::instantOf(wall.date(), wall.time(), zone);
}

} // namespace

MaintenanceWindowDialog::MaintenanceWindowDialog(m &store, const MaintenanceWindow &window,
    const QList<Site> &sites, bool siteFixed, const QTimeZone &zone, QWidget &opener)
    : QWidget(&opener, Qt::Dialog), m_store(store), m_window(window), m_zone(zone)
{
    setObjectName(QStringLiteral("maintenanceWindow"));
    // The dialog is deleted when it closes, so it has to be created with new and not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(window.id ? QStringLiteral("Maintenance Window")
                             : QStringLiteral("New Maintenance Window"));

    m_site = new QComboBox;
    m_site->setObjectName(QStringLiteral("cboSite"));
    // The invalid QVariant stands for every site; typed() tells it from a site id with isValid().
    m_site->addItem(QStringLiteral("Every site"), QVariant());
    for (const Site &each : sites)
        m_site->addItem(QStringLiteral("%1 (%2)").arg(each.url).arg(each.id), each.id);
    const int current = window.idSite ? m_site->findData(*window.idSite) : 0;
    m_site->setCurrentIndex(std::max(current, 0));
    m_site->setEnabled(!siteFixed);
    m_site->setAccessibleName(QStringLiteral("Site"));

    m_weekly = new QRadioButton(QStringLiteral("Every week"));
    m_weekly->setObjectName(QStringLiteral("optWeekly"));
    m_once = new QRadioButton(QStringLiteral("Once"));
    m_once->setObjectName(QStringLiteral("optOnce"));
    // The group makes the two buttons exclusive from here on, before the layout gives them a
    // common parent.
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(m_weekly);
    kinds->addButton(m_once);
    (window.kind == MaintenanceWindow::Kind::Weekly ? m_weekly : m_once)->setChecked(true);

    auto *days = new QHBoxLayout;
    for (int day = 1; day <= 7; ++day) {
        auto *box = new QCheckBox(QLatin1String(dayNames[day - 1]));
        box->setObjectName(QStringLiteral("chkDay") + QLatin1String(dayNames[day - 1]));
        // Bit 1 is Monday and bit 7 is Sunday; bit 0 is not used. A mask of 6 has bits 1 and 2 set
        // and checks Mon and Tue.
        box->setChecked(window.days & (1u << day));
        days->addWidget(box);
        m_days.append(box);
    }
    m_start = new QTimeEdit(window.startLocal.isValid() ? window.startLocal : QTime(2, 0));
    m_start->setObjectName(QStringLiteral("tStart"));
    m_start->setDisplayFormat(timeFormat);
    m_start->setAccessibleName(QStringLiteral("Starting at"));
    m_minutes = new QSpinBox;
    m_minutes->setObjectName(QStringLiteral("spnMinutes"));
    // The range has to come before setValue(): a spin box starts with a maximum of 99 and would
    // cut 120 minutes down to that.
    m_minutes->setRange(1, MaintenanceWindow::maxMinutes);
    m_minutes->setSuffix(QStringLiteral(" minutes"));
    m_minutes->setValue(window.minutes > 0 ? window.minutes : 60);
    m_minutes->setAccessibleName(QStringLiteral("Lasting"));
    // The clock is read once, so the default span is exactly one hour: opened at 12:00:45, it
    // offers 12:00 to 13:00 in the zone's time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_from = new QDateTimeEdit(wallOf(window.fromUtc.isValid() ? window.fromUtc : now, zone));
    m_from->setObjectName(QStringLiteral("tFrom"));
    // An end of forever is not shown as a date. The edit gets an hour from now instead, ready for
    // when the user clears the check box.
    m_to = new QDateTimeEdit(
        wallOf(window.toUtc.isValid() && window.toUtc < mute::forever() ? window.toUtc
                                                                          : now.addSecs(3600),
            zone));
    m_to->setObjectName(QStringLiteral("tTo"));
    for (QDateTimeEdit *edit : {m_from, m_to}) {
        edit->setDisplayFormat(dateTimeFormat);
        edit->setCalendarPopup(true);
    }
    m_from->setAccessibleName(QStringLiteral("From"));
    m_to->setAccessibleName(QStringLiteral("To"));
    // A resume ends a snooze; a planned window runs until it is removed.
    m_untilResumed = new QCheckBox(
        window.snooze ? QStringLiteral("until resumed") : QStringLiteral("with no end"));
    m_untilResumed->setObjectName(QStringLiteral("chkUntilResumed"));
    m_untilResumed->setChecked(window.toUtc.isValid() && window.toUtc >= mute::forever());
    m_note = new QLineEdit(window.note);
    m_note->setObjectName(QStringLiteral("tNote"));
    m_note->setAccessibleName(QStringLiteral("Note"));

    auto *grid = new QGridLayout;
    const auto addRow = [grid](const QString &text, QWidget *field) {
        // The row count is read before anything is added, so it names the next new row.
        const int row = grid->rowCount();
        auto *label = new QLabel(text);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
    };
    addRow(QStringLiteral("Site"), m_site);
    grid->addWidget(m_weekly, grid->rowCount(), 0);
    // Adding the radio button has just raised the row count, so count - 1 is that same row.
    grid->addLayout(days, grid->rowCount() - 1, 1);
    auto *times = new QHBoxLayout;
    times->addWidget(m_start);
    times->addWidget(new QLabel(QStringLiteral("for")));
    times->addWidget(m_minutes, 1);
    grid->addLayout(times, grid->rowCount(), 1);
    grid->addWidget(m_once, grid->rowCount(), 0);
    auto *span = new QHBoxLayout;
    span->addWidget(m_from, 1);
    span->addWidget(new QLabel(QStringLiteral("to")));
    span->addWidget(m_to, 1);
    span->addWidget(m_untilResumed);
    grid->addLayout(span, grid->rowCount() - 1, 1);
    addRow(QStringLiteral("Note"), m_note);
    auto *zoneNote = new QLabel(QStringLiteral("Times are local (%1): a weekly window follows the "
                                               "clock's changes for daylight saving.")
                                    .arg(QString::fromUtf8(zone.id())));
    zoneNote->setWordWrap(true);
    grid->addWidget(zoneNote, grid->rowCount(), 0, 1, 2);

    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    auto *column = new QVBoxLayout(this);
    column->addLayout(grid);
    // Creates both buttons and sets the two pointers, so it must come before the connections
    // below.
    column->addLayout(okCancelRow(btnOk, btnCancel));
    // A refused or failed save leaves the dialog open with what the user typed.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (save())
            close();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    // m_once needs no connection: the two buttons exclude each other, so choosing it toggles
    // m_weekly as well.
    connect(m_weekly, &QRadioButton::toggled, this, &MaintenanceWindowDialog::showKind);
    connect(m_untilResumed, &QCheckBox::toggled, this, &MaintenanceWindowDialog::showKind);
    // The check marks were set before the signals were connected, so the first state has to be
    // applied by hand.
    showKind();
    giveDialogKeys(*this, btnOk, btnCancel);
    placeOnScreen(*this, opener.window()->pos(), opener);
}

// The end time is open only for a single window that has an end. Disabled controls keep their
// values, and typed() still reads them, so switching the kind back and forth loses nothing.
void MaintenanceWindowDialog::showKind()
{
    const bool weekly = m_weekly->isChecked();
    for (QCheckBox *day : std::as_const(m_days))
        day->setEnabled(weekly);
    m_start->setEnabled(weekly);
    m_minutes->setEnabled(weekly);
    m_from->setEnabled(!weekly);
    m_untilResumed->setEnabled(!weekly);
    m_to->setEnabled(!weekly && !m_untilResumed->isChecked());
}

MaintenanceWindow MaintenanceWindowDialog::typed() const
{
    // Starting from the original keeps what has no control here, such as the id, which save()
    // needs, and the snooze mark.
    MaintenanceWindow window = m_window;
    const QVariant site = m_site->currentData();
    window.idSite = site.isValid() ? std::optional(static_cast<qint16>(site.toInt())) : std::nullopt;
    window.kind = m_weekly->isChecked() ? MaintenanceWindow::Kind::Weekly
                                        : MaintenanceWindow::Kind::Once;
    // The copy still carries the old days, so they are cleared before the checked ones are added.
    // Mon and Wed give 2 | 8, which is 10.
    window.days = 0;
    for (int day = 1; day <= 7; ++day)
        if (m_days.at(day - 1)->isChecked())
            window.days |= 1u << day;
    window.startLocal = m_start->time();
    window.minutes = m_minutes->value();
    // A time left as shown keeps its seconds, which the edit does not show.
    const auto typedInstant = [this](const QDateTimeEdit *edit, const QDateTime &before) {
        // With 12:00:45 stored and 12:00 shown, an untouched edit gives back 12:00:45, while 12:05
        // typed gives 12:05:00. Keeping the old instant also matters when clocks go back, as a
        // wall time that occurs twice does not say which instant was meant.
        return before.isValid() && wallOf(before, m_zone) == edit->dateTime()
            ? before
            : instantOf(edit->dateTime(), m_zone);
    };
    window.fromUtc = typedInstant(m_from, m_window.fromUtc);
    window.toUtc = m_untilResumed->isChecked() ? mute::forever() : typedInstant(m_to, m_window.toUtc);
    window.note = m_note->text().trimmed();
    return window;
}

bool MaintenanceWindowDialog::save()
{
    const MaintenanceWindow window = typed();
    // An empty text means that the window can be stored.
    const QString problem = maintenance_text::problemWith(window);
    if (!problem.isEmpty()) {
        MessageBox::information(this, problem);
        return false;
    }
    // Set only after the store call has returned, so a call that ends early leaves it false and
    // the dialog open.
    bool stored = false;
    guardAction(this, [&] {
        // An id of zero marks a window that is not stored yet.
        if (window.id)
            m_store.updateMaintenanceWindow(window);
        else
            m_store.addMaintenanceWindow(window);
        stored = true;
    });
    // Emitted outside the guarded action and before the dialog closes, so listeners read a store
    // that already holds the change.
    if (stored)
        Q_EMIT saved();
    return stored;
}

} // namespace sentrel
