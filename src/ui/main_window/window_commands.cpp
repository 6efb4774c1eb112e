#include "ui/main_window/window_commands.h"

#include "alerts/alert_dispatch.h"
#include "base/product_site.h"
#include "engine/check_engine.h"
#include "store/store.h"
#include "store/store_error.h"
#include "ui/setup/setup_dialog.h"
#include "ui/site_editor/site_editor.h"
#include "ui/widgets/message_box.h"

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

void WindowCommands::showDifference(qint16 id)
{
    openEditor(id, false);
    if (m_siteEditor && !m_siteEditor->wasLeft() && m_siteEditor->idSite() == id)
        m_siteEditor->showDifference();
}

void WindowCommands::openEditor(qint16 id, bool newSite)
{
    try {
        if (m_siteEditor)
            m_siteEditor->close();
        site *editor = new site(m_store, m_alerts, m_pageFetch, id, m_window, newSite);
        m_siteEditor = editor;
        // A site added, activated or edited is checked as soon as it is due.
        connect(editor, &site::saved, this, [this] { m_engine.recomputeCountdown(); });
        // Its content dialog shows the page of a check made while it is open.
        connect(&m_engine, &CheckEngine::siteRowChanged, editor, &site::siteRecorded);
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
    if (!MessageBox::question(&m_window, site::deleteQuestion()))
        return;
    try {
        m_store.deleteSite(id);
    } catch (const StoreError &error) {
        showError(error.message());
        return;
    }
    // An editor on the site goes too; leaving it refills the grid.
    if (m_siteEditor && m_siteEditor->idSite() == id)
        m_siteEditor->closeEditor();
    else
        Q_EMIT siteDeleted();
}

void WindowCommands::openSetup()
{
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

void WindowCommands::openHomePage()
{
    m_alerts.openFileFromSystem(homePageUrl(m_programDirectory));
}

void WindowCommands::closeDialogs()
{
    if (m_siteEditor)
        delete m_siteEditor;
    if (m_setup)
        delete m_setup;
}

bool WindowCommands::eventFilter(QObject *watched, QEvent *event)
{
    // No QPointer read here: a Hide comes from a dialog being destroyed too.
    if (event->type() == QEvent::Hide && qobject_cast<frmControl *>(watched))
        Q_EMIT setupHidden();
    return false;
}

void WindowCommands::showError(const QString &message)
{
    MessageBox::information(&m_window, message);
}

} // namespace sentrel
