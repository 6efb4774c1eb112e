/*
 * Makes the dialog a separate window owned by the main one and counts reloads.
 */
#include "ui/frm_control.h"

#include "ui/master.h"

namespace sentrel {

frmControl::frmControl(master &owner) : QWidget(&owner, Qt::Window), m_owner(owner)
{
    setWindowTitle(QStringLiteral("Setup"));
}

void frmControl::populateMe()
{
    ++m_populateCount;
}

} // namespace sentrel
