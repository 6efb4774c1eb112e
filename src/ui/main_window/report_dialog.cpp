/*
 * Lets the user choose two days and a format, then builds the report on a worker thread and shows
 * the outcome in the label. makeReport checks the input and prepares the reader, directory and
 * path on the window's thread; the worker gets copies of these and hands back only an error text.
 * m_worker doubles as the busy flag: it is set when a report starts and cleared before finished
 * announces the result, so one report runs at a time.
 */
#include "ui/main_window/report_dialog.h"

#include "alerts/alert_dispatch.h"
#include "base/clock.h"
#include "report/period_report.h"
#include "store/store.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/dialog_keys.h"
#include "ui/widgets/screen_placement.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace sentrel {

namespace {

QDateEdit *dateBox(const QDate &date)
{
    auto *box = new QDateEdit(date);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return box;
}

} // namespace

// The dates start as the month so far: opened on 2024-03-15, they read 2024-03-01 to 2024-03-15.
// The controls are made without a parent; the layouts give them to this window, which then deletes
// them.
frmReport::frmReport(m &store, AlertDispatch &alerts, const QDate &today, QWidget &opener)
    : QWidget(&opener, Qt::Window),
      m_store(store),
      m_alerts(alerts),
      m_tFrom(dateBox(QDate(today.year(), today.month(), 1))),
      m_tTo(dateBox(today)),
      m_cboFormat(new QComboBox),
      m_lblReport(new QLabel),
      m_btnMake(new QPushButton(QStringLiteral("Make Report"))),
      m_btnClose(new QPushButton(QStringLiteral("Close")))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Report"));
    nameControls({{this, "frmReport"}, {m_tFrom, "tFrom"}, {m_tTo, "tTo"},
        {m_cboFormat, "cboFormat"}, {m_lblReport, "lblReport"}, {m_btnMake, "btnMake"},
        {m_btnClose, "btnClose"}});
    m_cboFormat->addItem(QStringLiteral("HTML page"), QStringLiteral("html"));
    m_cboFormat->addItem(QStringLiteral("CSV, one row a site"), QStringLiteral("csv"));
    m_lblReport->setWordWrap(true);
    m_lblReport->setTextFormat(Qt::PlainText);
    m_lblReport->setText(QStringLiteral("Every site's checks, uptime, incidents and response "
                                        "times over the days chosen, local time."));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&From:"), m_tFrom);
    form->addRow(QStringLiteral("&To:"), m_tTo);
    form->addRow(QStringLiteral("F&ormat:"), m_cboFormat);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnMake);
    buttons->addWidget(m_btnClose);
    auto *column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(m_lblReport);
    column->addStretch();
    column->addLayout(buttons);
    giveDialogKeys(*this, m_btnMake, m_btnClose);
    connect(m_btnMake, &QPushButton::clicked, this, &frmReport::makeReport);
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);
    resize(420, sizeHint().height());
    placeOnScreen(*this, opener.pos(), opener);
}

// Closing during a report waits here and the file may still be written, but the queued finished
// handler goes with the window, so reportMade is not emitted and nothing is opened.
frmReport::~frmReport()
{
    // The thread reads through its own connection and writes its own file:
    // it ends before the window does (it takes well under a second).
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void frmReport::makeReport()
{
    if (m_worker)
        return;
    const QDate from = m_tFrom->date();
    const QDate to = m_tTo->date();
    // Equal days pass, giving a report of that one day.
    if (from > to) {
        m_lblReport->setText(QStringLiteral("The first day comes after the last."));
        return;
    }
    const PeriodFormat format = periodFormatNamed(m_cboFormat->currentData().toString())
                                    .value_or(PeriodFormat::Html);
    const QString directory = QDir(m_store.programDirectory()).filePath(QStringLiteral("reports"));
    const QString path = QDir(directory).filePath(periodReportFileName(from, to, format));
    // Stays null if no reader could be opened; the attempt then ends with the button still enabled
    // and no directory made.
    std::shared_ptr<SqliteConnection> reader;
    guardAction(this, [&] { reader = m_store.openReader(); });
    if (!reader)
        return;
    if (!QDir().mkpath(directory)) {
        m_lblReport->setText(QStringLiteral("The directory %1 cannot be made.").arg(directory));
        return;
    }
    const QDateTime made = m_store.clock().nowUtc();
    // Shared by the worker and the finished handler, so it outlives either. The worker alone
    // writes it and the handler reads it after wait, so it needs no lock; empty means success.
    auto error = std::make_shared<QString>();
    // Everything is captured by value, so changing the dates or format meanwhile does not affect
    // the running report. An exception must not leave the thread function, so it becomes the error
    // text.
    m_worker = QThread::create([reader, from, to, format, made, path, error] {
        try {
            const PeriodReport report = periodReport(*reader, from, to, made);
            *error = writeReportFile(path, periodReportText(report, format, made));
        } catch (const std::exception &failure) { // a store failure reading the log
            *error = QString::fromUtf8(failure.what());
        }
    });
    // With this window as context, the handler runs on the window's thread, where it may touch the
    // controls.
    connect(m_worker, &QThread::finished, this, [this, path, error] {
        // finished comes as the thread's last act: it has ended once waited for.
        QThread *worker = std::exchange(m_worker, nullptr);
        worker->wait();
        delete worker;
        finished(error->isEmpty() ? path : QString(), *error);
    });
    m_btnMake->setEnabled(false);
    m_lblReport->setText(QStringLiteral("Making the report ..."));
    m_worker->start();
}

// Runs with m_worker already null, so a slot on reportMade sees isMaking as false and can start
// another report.
void frmReport::finished(const QString &path, const QString &error)
{
    m_btnMake->setEnabled(true);
    if (path.isEmpty()) {
        m_lblReport->setText(error);
    } else {
        m_lblReport->setText(QStringLiteral("Written to ") + QDir::toNativeSeparators(path));
        m_alerts.openFileFromSystem(path);
    }
    Q_EMIT reportMade(path, error);
}

} // namespace sentrel
