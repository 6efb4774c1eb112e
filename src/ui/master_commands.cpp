// The main window's commands: a new site, the site editor, the setup dialog and
// the two links.
#include "ui/master.h"

#include "alerts/alert_dispatch.h"
#include "base/product_site.h"
#include "store/m.h"
#include "store/store_error.h"
#include "ui/frm_control.h"
#include "ui/message_box.h"
#include "ui/site.h"

namespace sentrel {

site *master::siteEditor() const
{
    return m_siteEditor;
}

frmControl *master::setupDialog() const
{
    return m_setup;
}

void master::editSite(qint16 id)
{
    try {
        if (m_siteEditor)
            m_siteEditor->close();
        m_siteEditor = new site(*this);
        m_siteEditor->idSite = id;
        m_siteEditor->populateMe();
        if (m_siteEditor->wasLeft())
            return; // the site is gone: populateMe said so and closed the editor
        m_siteEditor->show();
        m_siteEditor->activateWindow();
    } catch (const StoreError &error) {
        showError(error.message());
    }
}

void master::newSite()
{
    try {
        editSite(m_store->addSite());
    } catch (const StoreError &error) {
        showError(error.message());
    }
}

void master::openSetup()
{
    if (!m_setup)
        m_setup = new frmControl(*this);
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
