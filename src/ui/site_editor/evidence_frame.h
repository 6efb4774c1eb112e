#pragma once

#include "store/evidence.h"

#include <QGroupBox>
#include <QList>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace sentrel {

class m;

// The counters dialog's list of what a site's failed checks kept: each row's
// time, kind, status and reason. Choosing one shows its status line and
// headers and its body; "Compare With Reference" opens the difference of its
// page from the reference text, as the site's compare rule sees it.
class EvidenceFrame : public QGroupBox
{
    Q_OBJECT
public:
    EvidenceFrame(m &store, qint16 idSite, QWidget *parent = nullptr);

    // Reads the site's rows now.
    void reload();
    // The difference of the chosen row's page from the reference, in a window.
    void compareWithReference();

private:
    void showChosen();

    m &m_store;
    const qint16 m_idSite;
    QList<Evidence> m_rows; // as listed, newest first
    std::optional<Evidence> m_chosen; // whole
    QTreeWidget *m_lstEvidence;
    QPlainTextEdit *m_tEvidence;
    QPushButton *m_btnCompare;
};

} // namespace sentrel
