/*
 * Lists the evidence kept from a site's failed checks and shows the answer behind the chosen one.
 * reload fills the list from the store; a change of the current row makes showChosen load that
 * record by its id and write it into the text box. The loaded record stays in m_chosen, which also
 * decides whether the compare button is enabled and is what compareWithReference sets against the
 * site's reference text.
 */
#include "ui/site_editor/evidence_frame.h"

#include "base/timestamp.h"
#include "store/store.h"
#include "ui/site_editor/difference_window.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/text_box_size.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sentrel {

namespace {

QString statusText(const Evidence &evidence)
{
    return evidence.httpStatus ? QString::number(*evidence.httpStatus) : QStringLiteral("none");
}

// What the text box shows of a row: where the answer came from and how big
// it was, then its status line and headers, a blank line and its body.
QString shownText(const Evidence &evidence)
{
    // The second line grows with what is known. With a time of 120, 5000 body bytes and 2048 of
    // them stored, it ends in " in 120 ms; the page has 5000 bytes, of which the first 2048 are
    // kept". Without a time or a body those parts are left out.
    QStringList about;
    about << timestamp::toGeneralText(evidence.at) + QStringLiteral(": ") + evidence.reason;
    QString answer = evidence.remoteAddress.isEmpty()
        ? QStringLiteral("No server answered")
        : QStringLiteral("Answered by ") + evidence.remoteAddress;
    if (evidence.responseMs)
        answer += QStringLiteral(" in %1 ms").arg(*evidence.responseMs);
    if (evidence.bodyBytes > 0) {
        answer += QStringLiteral("; the page has %1 bytes").arg(evidence.bodyBytes);
        if (evidence.bodyBytes > evidence.body.size())
            answer += QStringLiteral(", of which the first %1 are kept").arg(evidence.body.size());
    }
    about << answer << QString();
    if (!evidence.statusLine.isEmpty())
        about << evidence.statusLine;
    // Latin-1 maps every byte to one character, so no header byte is lost, while the body is read
    // as UTF-8.
    QString head = QString::fromLatin1(evidence.headers);
    head.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return about.join(u'\n') + u'\n' + head + u'\n' + QString::fromUtf8(evidence.body);
}

} // namespace

EvidenceFrame::EvidenceFrame(m &store, qint16 idSite, QWidget *parent)
    : QGroupBox(QStringLiteral("Evidence"), parent),
      m_store(store),
      m_idSite(idSite),
      m_lstEvidence(new QTreeWidget),
      m_tEvidence(new QPlainTextEdit),
      m_btnCompare(new QPushButton(QStringLiteral("Compare With Reference")))
{
    nameControls({{m_lstEvidence, "lstEvidence"}, {m_tEvidence, "tEvidence"},
        {m_btnCompare, "btnCompareEvidence"}});
    m_lstEvidence->setAccessibleName(QStringLiteral("Evidence of failed checks"));
    m_lstEvidence->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Kind"),
        QStringLiteral("Status"), QStringLiteral("Reason")});
    m_lstEvidence->setRootIsDecorated(false);
    m_lstEvidence->setUniformRowHeights(true);
    m_lstEvidence->header()->setStretchLastSection(true);
    m_tEvidence->setReadOnly(true);
    m_tEvidence->setUndoRedoEnabled(false);
    m_tEvidence->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_tEvidence->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_tEvidence->setAccessibleName(QStringLiteral("Headers and body"));
    keepReadable(*m_tEvidence, 40, 6);
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_lstEvidence, 2);
    column->addWidget(m_tEvidence, 3);
    column->addWidget(m_btnCompare, 0, Qt::AlignRight);
    connect(m_lstEvidence, &QTreeWidget::currentItemChanged, this, &EvidenceFrame::showChosen);
    connect(m_btnCompare, &QPushButton::clicked, this, &EvidenceFrame::compareWithReference);
    reload();
}

// The rows are read before the list is cleared, so a read that throws leaves the old rows with the
// old list. Items are added in the order of m_rows, and showChosen uses an item's position as the
// index into m_rows, so the list must not be sorted or filtered on its own.
void EvidenceFrame::reload()
{
    guardAction(this, [this] {
        m_rows = m_store.evidenceList(m_idSite);
        m_lstEvidence->clear();
        for (const Evidence &evidence : std::as_const(m_rows))
            m_lstEvidence->addTopLevelItem(new QTreeWidgetItem(
                {timestamp::toGeneralText(evidence.at), evidenceKindName(evidence.kind),
                    statusText(evidence), evidence.reason}));
        // The fourth column, the reason, is left out because the header stretches the last
        // section.
        for (int column = 0; column < 3; ++column)
            m_lstEvidence->resizeColumnToContents(column);
    });
    // A list that was empty and stays empty has no change of current item to signal, so the box
    // and the button are set here.
    showChosen();
}

void EvidenceFrame::showChosen()
{
    // Cleared first, so that a failed load leaves no earlier record to be shown or compared.
    m_chosen.reset();
    // Without a current item this is -1, and the range check below then skips the load.
    const int row = m_lstEvidence->indexOfTopLevelItem(m_lstEvidence->currentItem());
    if (row >= 0 && row < m_rows.size())
        guardAction(this, [&] { m_chosen = m_store.evidence(m_rows.at(row).id); });
    if (m_chosen)
        m_tEvidence->setPlainText(shownText(*m_chosen));
    else if (m_rows.isEmpty())
        m_tEvidence->setPlainText(QStringLiteral("No failed check has kept evidence yet."));
    else
        m_tEvidence->setPlainText(QStringLiteral("Choose a check to see what the server sent."));
    // A check that got no page has none to compare.
    m_btnCompare->setEnabled(
        m_chosen && (!m_chosen->body.isEmpty() || m_chosen->kind == Evidence::Kind::Change));
}

// Uses the rule and the reference text as they are stored now, so the verdict in the window can
// differ from the one the check gave at the time. If the store no longer has the site, a default
// rule is used.
void EvidenceFrame::compareWithReference()
{
    if (!m_chosen)
        return;
    guardAction(this, [this] {
        const std::optional<Site> site = m_store.site(m_idSite);
        const PageComparison comparison(site ? site->compare : CompareRule());
        const QString when = timestamp::toGeneralText(m_chosen->at);
        auto *difference = new frmDifference(QStringLiteral("Difference: ") + when, comparison,
            QStringLiteral("the reference text"), m_store.getContentCompare(m_idSite),
            QStringLiteral("the page of ") + when, QString::fromUtf8(m_chosen->body),
            m_chosen->httpStatus.value_or(0), *window());
        // The window is shown without blocking and frees itself on closing, so several can be open
        // side by side and no pointer is kept.
        difference->show();
    });
}

} // namespace sentrel
