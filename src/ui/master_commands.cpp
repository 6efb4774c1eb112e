// The main window's commands: a new site, the site editor, the setup dialog and
// the two links.
#include "ui/master.h"

#include "alerts/alert_dispatch.h"
#include "base/product_site.h"
#include "engine/check_engine.h"
#include "store/store.h"
#include "store/store_error.h"
#include "ui/action_guard.h"
#include "ui/frm_control.h"
#include "ui/message_box.h"
#include "ui/site.h"

namespace sentrel {

void master::editSite(qint16 id)
{
    openEditor(id, false);
}

void master::openEditor(qint16 id, bool newSite)
{
    try {
        if (m_siteEditor)
            m_siteEditor->close();
        site *editor = new site(*m_store, *m_alerts, *m_pageFetch, id, *this, newSite);
        m_siteEditor = editor;
        // A site added, activated or edited is checked as soon as it is due.
        connect(editor, &site::saved, this, [this] {
            if (m_engine)
                m_engine->recomputeCountdown();
        });
        // Its content dialog shows the page of a check made while it is open.
        connect(m_engine, &CheckEngine::siteRowChanged, editor, &site::siteRecorded);
        // Leaving the editor refills the grid and brings this window back.
        connect(editor, &site::closed, this, [this, editor] {
            guardAction(editor, [this] { init(); });
            show();
            activateWindow();
        });
        editor->populateMe();
        if (editor->wasLeft())
            return; // the site is gone: populateMe said so and closed the editor
        editor->show();
        editor->activateWindow();
    } catch (const StoreError &error) {
        showError(error.message());
    }
}

void master::newSite()
{
    try {
        const qint16 id = m_store->addSite();
        // No check takes the site while its editor is open: it is kept
        // inactive until saved, as the editor shows it active.
        if (std::optional<Site> created = m_store->site(id)) {
            created->active = false;
            m_store->saveSite(*created);
        }
        openEditor(id, true);
    } catch (const StoreError &error) {
        showError(error.message());
    }
}

void master::openSetup()
{
    if (!m_setup) {
        m_setup = new frmControl(*m_store, *m_alerts, *m_clock, *this);
        m_setup->installEventFilter(this);
    }
    m_setup->populateMe();
    m_setup->show();
    m_setup->raise();
    m_setup->activateWindow();
}

void master::openOnlineHelp()
{
    m_alerts->openFileFromSystem(
        productSiteRoot(m_programDirectory) + QStringLiteral("/coding/sentrel/docs.htm"));
}

void master::openHomePage()
{
    m_alerts->openFileFromSystem(homePageUrl(m_programDirectory));
}

} // namespace sentrel
