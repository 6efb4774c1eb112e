/*
 * Shows what an import would do before anything is stored, and carries it out when the user
 * agrees. The constructor turns the finished plan into a list and a summary; importSites then
 * applies that same plan to the store. On success the window closes and reports the number added
 * by its signal, while a failure leaves it open with the plan unchanged on show.
 */
#include "ui/main_window/import_preview.h"

#include "store/store.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/dialog_keys.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/screen_placement.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace sentrel {

// The plan is moved into m_plan, so from here on the code reads the member and not the parameter.
// The store is held by reference and must outlive the window.
ImportPreview::ImportPreview(
    m &store, const QString &fileName, cli::ImportPlan plan, QWidget &owner)
    : QWidget(&owner, Qt::Window), m_store(store), m_fileName(fileName), m_plan(std::move(plan))
{
    // Closing deletes the window, so a caller must not keep a plain pointer to it past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Import"));
    setWindowModality(Qt::WindowModal);
    auto *column = new QVBoxLayout(this);
    auto *lblFile
        = new QLabel(QStringLiteral("Sites of %1:").arg(QDir::toNativeSeparators(fileName)), this);
    lblFile->setWordWrap(true);
    column->addWidget(lblFile);
    auto *lines = new QListWidget(this);
    lines->setUniformItemSizes(true);
    QStringList shown;
    // Notes go first, above the entries for the sites.
    for (const QString &note : std::as_const(m_plan.notes))
        shown.append(QStringLiteral("NOTE ") + note);
    QStringList entries = m_plan.lines();
    // This relies on lines() ending with its count line; the list must not be empty here.
    entries.removeLast(); // the count goes below the list
    shown.append(entries);
    lines->addItems(shown);
    lines->setAccessibleName(QStringLiteral("What the import does"));
    column->addWidget(lines, 1);
    const int added = m_plan.added();
    auto *summary
        = new QLabel((added == 1 ? QStringLiteral("1 site will be added, %1 skipped.")
                                 : QStringLiteral("%2 sites will be added, %1 skipped.").arg(added))
                         .arg(m_plan.skipped()),
            this);
    column->addWidget(summary);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *btnImport = new QPushButton(QStringLiteral("Import"), this);
    auto *btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // With nothing to add, Import is disabled and Cancel takes its place in the call to
    // giveDialogKeys below.
    btnImport->setEnabled(m_plan.added() > 0);
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);
    nameControls({{this, "frmImport"}, {lines, "lstImport"}, {summary, "lblImportSummary"},
        {btnImport, "btnImportSites"}, {btnCancel, "btnCancel"}});
    connect(btnImport, &QPushButton::clicked, this, &ImportPreview::importSites);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    giveDialogKeys(*this, btnImport->isEnabled() ? btnImport : btnCancel, btnCancel);
    resize(560, 380);
    placeOnScreen(*this, owner.pos(), owner);
}

void ImportPreview::importSites()
{
    int added = 0;
    try {
        added = static_cast<int>(cli::applyImport(m_plan, m_store).size());
    } catch (const std::exception &failure) {
        // The early return skips both the close and the signal, so the user can try again or
        // cancel.
        MessageBox::information(this,
            QStringLiteral("The sites could not be added, none was: ")
                + QString::fromUtf8(failure.what()));
        return;
    }
    // The deletion that close() brings about is deferred to the event loop, so the object still
    // exists when the signal is emitted.
    close();
    Q_EMIT imported(added);
}

} // namespace sentrel
