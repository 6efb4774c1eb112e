#include "ui/site.h"

#include "store/m.h"
#include "ui/master.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QLineEdit>

namespace sentrel {

site::site(master &owner) : QWidget(&owner, Qt::Window), m_owner(owner), m_tUrl(new QLineEdit)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Site"));
    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("URL"), m_tUrl);
}

void site::closeEvent(QCloseEvent *event)
{
    // The main window's grid shows the sites as they are after the editor.
    m_owner.init();
    QWidget::closeEvent(event);
}

void site::populateMe()
{
    const TextArray sites = m_owner.store().getArraySites(idSite);
    m_tUrl->setText(sites(2, 1));
}

} // namespace sentrel
