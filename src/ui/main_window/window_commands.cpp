/*
 * Carries out the main window's commands on the store, asking the user first where a value, a file
 * or a confirmation is needed. Most commands follow one path: ask, change the store, let the
 * engine recompute its countdown, then emit a signal that has the grid refilled or the status line
 * written. A StoreError ends the command in a message box. The editor, setup and report windows
 * are held by QPointer, which turns null when a window is destroyed, so a stale one is never used.
 */
#include "ui/main_window/window_commands.h"

#include "alerts/alert_dispatch.h"
#include "base/clock.h"
#include "base/product_site.h"
#include "cli/site_export.h"
#include "cli/site_import.h"
#include "engine/check_engine.h"
#include "store/store.h"
#include "store/store_error.h"
#include "store/text_files.h"
#include "ui/main_window/import_preview.h"
#include "ui/main_window/report_dialog.h"
#include "ui/setup/setup_dialog.h"
#include "ui/site_editor/site_editor.h"
#include "ui/widgets/file_dialog.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/value_question.h"

#include <QDir>
#include <QFileInfo>

#include <QEvent>

namespace sentrel {

WindowCommands::WindowCommands(m &store, AlertDispatch &alerts, PageFetch &pageFetch,
    CheckEngine &engine, const Clock &clock, const QString &programDirectory, QWidget &window)
    : QObject(&window),
      m_store(store),
      m_alerts(alerts),
      m_pageFetch(pageFetch),
      m_engine(engine),
      m_clock(clock),
      m_programDirectory(programDirectory),
      m_window(window)
{
}

void WindowCommands::editSite(qint16 id)
{
    openEditor(id, false);
}

// Opening can fail, or the site can be gone, and openEditor() reports that itself without a return
// value. So the editor is tested here: it must exist, not have been left, and be on this very
// site.
void WindowCommands::showDifference(qint16 id)
{
    openEditor(id, false);
    if (m_siteEditor && !m_siteEditor->wasLeft() && m_siteEditor->idSite() == id)
        m_siteEditor->showDifference();
}

void WindowCommands::openEditor(qint16 id, bool newSite)
{
    try {
        // One editor at a time: the one still open is closed before another takes its place in
        // m_siteEditor.
        if (m_siteEditor)
            m_siteEditor->close();
        site *editor = new site(m_store, m_alerts, m_pageFetch, id, m_window, newSite);
        m_siteEditor = editor;
        // A site added, activated or edited is checked as soon as it is due.
        connect(editor, &site::saved, this, [this] { m_engine.recomputeCountdown(); });
        // Its content dialog shows the page of a check made while it is open.
        connect(&m_engine, &CheckEngine::siteRowChanged, editor, &site::siteRecorded);
        // Connected before populateMe(), which may close the editor at once; the main window then
        // still learns that it was left. The pointer is captured because m_siteEditor may already
        // hold a newer editor when the signal comes.
        connect(editor, &site::closed, this, [this, editor] { Q_EMIT editorLeft(editor); });
        editor->populateMe();
        if (editor->wasLeft())
            return; // the site is gone: populateMe said so and closed the editor
        editor->show();
        editor->activateWindow();
    } catch (const StoreError &error) {
        showError(error.message());
    }
}

void WindowCommands::newSite()
{
    try {
        // The site is in the store before its editor opens, since the editor works on an id. The
        // flag given to openEditor() tells it that the site is new.
        const qint16 id = m_store.addSite();
        // No check takes the site while its editor is open: it is kept
        // inactive until saved, as the editor shows it active.
        if (std::optional<Site> created = m_store.site(id)) {
            created->active = false;
            m_store.saveSite(*created);
        }
        openEditor(id, true);
    } catch (const StoreError &error) {
        showError(error.message());
    }
}

void WindowCommands::deleteSiteAsked(qint16 id)
{
    deleteSitesAsked({id});
}

void WindowCommands::deleteSitesAsked(const QList<qint16> &ids)
{
    if (ids.isEmpty())
        return;
    // One site gets the editor's own question, several get their number: three ids ask about
    // "These 3 Sites".
    const QString question = ids.size() == 1
        ? site::deleteQuestion()
        : QStringLiteral("Do You Want To Delete These %1 Sites?").arg(ids.size());
    if (!MessageBox::question(&m_window, question))
        return;
    try {
        // The store goes first: if it refuses, the editor stays open and the grid is left as it
        // is.
        m_store.deleteSites(ids);
    } catch (const StoreError &error) {
        showError(error.message());
        return;
    }
    // An editor on a deleted site goes too; leaving it refills the grid.
    if (m_siteEditor && ids.contains(m_siteEditor->idSite()))
        m_siteEditor->closeEditor();
    else
        Q_EMIT siteDeleted();
}

// Delete and Check Now report for themselves and return early. The other actions share the error
// handling and, at the end, the new countdown and the refill. A cancelled question returns before
// both, as nothing has changed.
void WindowCommands::runSiteAction(SiteAction action, const QList<qint16> &ids)
{
    if (ids.isEmpty())
        return;
    if (action == SiteAction::Delete) {
        deleteSitesAsked(ids);
        return;
    }
    if (action == SiteAction::CheckNow) {
        Q_EMIT statusText(m_engine.checkListed(ids)
                ? QStringLiteral("Checking %1 sites now").arg(ids.size())
                : QStringLiteral("A check pass is under way: Check Now waits until it ends"));
        return;
    }
    const QString sites = ids.size() == 1 ? QStringLiteral("the site")
                                          : QStringLiteral("the %1 sites").arg(ids.size());
    try {
        // The first selected site supplies the suggested value, and the answer is then written to
        // every selected site: with intervals of 5 and 30 the question offers 5, and accepting it
        // sets both to 5.
        const std::optional<Site> first = m_store.site(ids.constFirst());
        switch (action) {
        case SiteAction::Activate:
        case SiteAction::Deactivate:
            m_store.setActive(ids, action == SiteAction::Activate);
            break;
        case SiteAction::SetInterval: {
            // The upper bound is the largest qint16, so the cast below cannot overflow. The 10 is
            // offered only when the first site is no longer in the store.
            const std::optional<int> minutes = ValueQuestion::number(&m_window,
                QStringLiteral("Minutes between two checks of %1:").arg(sites),
                first ? first->interval : 10, 1, 32767);
            if (!minutes)
                return;
            m_store.setInterval(ids, static_cast<qint16>(*minutes));
            break;
        }
        case SiteAction::SetTags: {
            const std::optional<QString> tags = ValueQuestion::text(&m_window,
                QStringLiteral("Tags of %1, separated by commas:").arg(sites),
                first ? first->tags : QString());
            // Only a missing answer stops here; an empty text is an answer and is passed on to the
            // store.
            if (!tags)
                return;
            m_store.setTags(ids, tags->trimmed());
            break;
        }
        default:
            return;
        }
    } catch (const StoreError &error) {
        showError(error.message());
        return;
    }
    // An activated site, or a shorter interval, may be due before the count ends.
    m_engine.recomputeCountdown();
    Q_EMIT sitesChanged();
}

// Reading the file only makes a plan. The preview is shown without waiting for it, so the
// countdown, the refill and the status text follow later, from its imported signal.
void WindowCommands::importSites()
{
    const std::optional<QString> chosen
        = FileDialog::getOpenFileName(&m_window, QStringLiteral("Import Sites"), QDir::homePath(),
            QStringLiteral(
                "Site lists (*.txt *.list *.csv *.yaml *.yml *.opml *.json);;All files (*)"));
    if (!chosen)
        return;
    try {
        cli::ImportPlan plan = cli::planImportFile(*chosen, m_store);
        if (!plan.error.isEmpty()) {
            // Both values go into one arg() call, so a percent sign with a digit in the file name
            // is not taken for a placeholder.
            showError(QStringLiteral("Cannot import %1: %2")
                          .arg(QDir::toNativeSeparators(*chosen), plan.error));
            return;
        }
        // The plan is moved into the preview, so its error has to be read before this.
        auto *preview = new ImportPreview(m_store, *chosen, std::move(plan), m_window);
        connect(preview, &ImportPreview::imported, this, [this](int count) {
            m_engine.recomputeCountdown();
            Q_EMIT sitesChanged();
            Q_EMIT statusText(count == 1 ? QStringLiteral("1 site imported")
                                         : QStringLiteral("%1 sites imported").arg(count));
        });
        preview->show();
        preview->activateWindow();
    } catch (const StoreError &error) {
        showError(error.message());
    }
}

void WindowCommands::exportSites()
{
    std::optional<QString> chosen
        = FileDialog::getSaveFileName(&m_window, QStringLiteral("Export Sites"), QDir::homePath(),
            QStringLiteral("CSV (*.csv);;JSON (*.json)"));
    if (!chosen)
        return;
    // The name decides the format, so a name that is not recognised gets an ending: "sites"
    // becomes "sites.csv" and is exported as CSV.
    if (!cli::isExportName(*chosen))
        *chosen += QStringLiteral(".csv");
    try {
        text_files::writeBytes(*chosen, cli::exportFor(*chosen, m_store));
        Q_EMIT statusText(QStringLiteral("%1 sites exported to %2")
                              .arg(m_store.sites().size())
                              .arg(QDir::toNativeSeparators(*chosen)));
    } catch (const StoreError &error) {
        showError(error.message());
    }
}

void WindowCommands::openSetup()
{
    // Made at the first opening and reused while it exists, with the filter that reports its
    // hiding installed once. populateMe() runs at each opening, so the dialog fills itself anew.
    if (!m_setup) {
        m_setup = new frmControl(m_store, m_alerts, m_clock, m_window);
        m_setup->installEventFilter(this);
    }
    m_setup->populateMe();
    m_setup->show();
    m_setup->raise();
    m_setup->activateWindow();
}

void WindowCommands::openOnlineHelp()
{
    m_alerts.openFileFromSystem(
        productSiteRoot(m_programDirectory) + QStringLiteral("/coding/sentrel/docs.htm"));
}

void WindowCommands::openReport()
{
    // The local date is fixed when the window is made; a window that still exists is only brought
    // to the front.
    if (!m_report)
        m_report = new frmReport(
            m_store, m_alerts, m_clock.nowUtc().toLocalTime().date(), m_window);
    m_report->show();
    m_report->raise();
    m_report->activateWindow();
}

void WindowCommands::openHomePage()
{
    m_alerts.openFileFromSystem(homePageUrl(m_programDirectory));
}

// Deletes instead of closing, so the windows are gone on return. The pointers turn null with them,
// which makes a second call harmless.
void WindowCommands::closeDialogs()
{
    if (m_siteEditor)
        delete m_siteEditor;
    if (m_setup)
        delete m_setup;
    if (m_report)
        delete m_report;
}

bool WindowCommands::eventFilter(QObject *watched, QEvent *event)
{
    // No QPointer read here: a Hide comes from a dialog being destroyed too.
    if (event->type() == QEvent::Hide && qobject_cast<frmControl *>(watched))
        Q_EMIT setupHidden();
    // The event is only observed: false lets it go on to the dialog.
    return false;
}

void WindowCommands::showError(const QString &message)
{
    MessageBox::information(&m_window, message);
}

} // namespace sentrel
