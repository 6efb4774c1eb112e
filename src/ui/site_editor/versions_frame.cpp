/*
 * Lists the stored past versions of a site's page, compares a chosen one with another text, and
 * can make it the reference text. Both lists carry a number as item data: a positive version id,
 * or a constant for the last page or the reference. compare and restore read that number back, and
 * textOf turns it into the text to compare. reload fills the lists at construction and again after
 * a restore, and switches the controls off while there are no versions.
 */
#include "ui/site_editor/versions_frame.h"

#include "base/timestamp.h"
#include "store/store.h"
#include "ui/site_editor/difference_window.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/message_box.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace sentrel {

namespace {

// The choices of "Compare with" besides the versions, whose ids are positive.
constexpr qint64 lastPage = -1;
// Negative, so that neither constant can match a version id. 0 stays free for the "none yet"
// entry, and is also what toLongLong gives for a box with nothing selected.
constexpr qint64 reference = -2;

} // namespace

VersionsFrame::VersionsFrame(m &store, qint16 idSite, QWidget *parent)
    : QGroupBox(QStringLiteral("Past Versions"), parent),
      m_store(store),
      m_idSite(idSite),
      m_cboVersion(new QComboBox),
      m_cboCompareWith(new QComboBox),
      m_btnCompare(new QPushButton(QStringLiteral("Compare"))),
      m_btnRestore(new QPushButton(QStringLiteral("Make This The Reference")))
{
    nameControls({{this, "fraVersions"}, {m_cboVersion, "cboVersion"},
        {m_cboCompareWith, "cboCompareWith"}, {m_btnCompare, "btnCompareVersion"},
        {m_btnRestore, "btnRestoreVersion"}});
    m_cboVersion->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_cboCompareWith->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto *grid = new QGridLayout(this);
    auto *versionLabel = new QLabel(QStringLiteral("&Version:"));
    versionLabel->setBuddy(m_cboVersion);
    auto *withLabel = new QLabel(QStringLiteral("Compare &with:"));
    withLabel->setBuddy(m_cboCompareWith);
    grid->addWidget(versionLabel, 0, 0);
    grid->addWidget(m_cboVersion, 0, 1);
    grid->addWidget(m_btnRestore, 0, 2);
    grid->addWidget(withLabel, 1, 0);
    grid->addWidget(m_cboCompareWith, 1, 1);
    grid->addWidget(m_btnCompare, 1, 2);
    grid->setColumnStretch(3, 1);
    connect(m_btnCompare, &QPushButton::clicked, this, &VersionsFrame::compare);
    connect(m_btnRestore, &QPushButton::clicked, this, &VersionsFrame::restore);
    // Comes last because reload fills and enables controls that must exist by then.
    reload();
}

void VersionsFrame::reload()
{
    guardAction(this, [this] { m_versions = m_store.pageVersions(m_idSite); });
    // Clearing drops the old selection, so after each reload the boxes stand on their first
    // entries: the first version, and the last fetched page.
    m_cboVersion->clear();
    m_cboCompareWith->clear();
    m_cboCompareWith->addItem(QStringLiteral("the page the last check fetched"), lastPage);
    m_cboCompareWith->addItem(QStringLiteral("the reference text"), reference);
    for (const PageVersion &version : std::as_const(m_versions)) {
        const QString name = QStringLiteral("replaced ") + timestamp::toGeneralText(version.at);
        m_cboVersion->addItem(name, version.id);
        m_cboCompareWith->addItem(QStringLiteral("the version ") + name, version.id);
    }
    if (m_versions.isEmpty())
        m_cboVersion->addItem(QStringLiteral("none yet"), 0);
    // "Compare with" still holds its two fixed entries when there are no versions, but is disabled
    // too, as there is nothing to compare them with. The casts give the braced list a single
    // element type, which the loop requires.
    for (QWidget *control : {static_cast<QWidget *>(m_cboVersion),
             static_cast<QWidget *>(m_cboCompareWith), static_cast<QWidget *>(m_btnCompare),
             static_cast<QWidget *>(m_btnRestore)})
        control->setEnabled(!m_versions.isEmpty());
}

// Looks the id up in the list last read, not in the store, and returns a null string for an id
// that is not there.
QString VersionsFrame::versionName(qint64 idVersion) const
{
    for (const PageVersion &version : m_versions) {
        if (version.id == idVersion)
            return QStringLiteral("the version replaced ") + timestamp::toGeneralText(version.at);
    }
    return QString();
}

QString VersionsFrame::textOf(qint64 choice)
{
    if (choice == lastPage)
        return m_store.getContentRuntime(m_idSite);
    if (choice == reference)
        return m_store.getContentCompare(m_idSite);
    // A version whose content the store does not return is compared as empty text.
    return m_store.pageVersionContent(m_idSite, choice).value_or(QString());
}

void VersionsFrame::compare()
{
    const qint64 version = m_cboVersion->currentData().toLongLong();
    const qint64 other = m_cboCompareWith->currentData().toLongLong();
    // Stops at the "none yet" entry, whose data is 0, before anything is read or opened.
    if (version <= 0)
        return;
    guardAction(this, [&] {
        const std::optional<Site> site = m_store.site(m_idSite);
        // A version is named through its id; the two fixed choices have negative numbers and go by
        // the text shown in the box.
        const QString otherName = other > 0 ? versionName(other) : m_cboCompareWith->currentText();
        auto *difference = new frmDifference(QStringLiteral("Difference Between Versions"),
            PageComparison(site ? site->compare : CompareRule()), versionName(version),
            textOf(version), otherName, textOf(other), 0, *window());
        difference->show();
    });
}

QString VersionsFrame::restoreQuestion(const QString &version)
{
    return QStringLiteral("Make %1 the reference text of this site? The reference text it "
                          "replaces is kept as a version.")
        .arg(version);
}

void VersionsFrame::restore()
{
    const qint64 version = m_cboVersion->currentData().toLongLong();
    // The id is tested first, so the question appears only for a real version.
    if (version <= 0 || !MessageBox::question(this, restoreQuestion(versionName(version))))
        return;
    guardAction(this, [&] {
        // The text is fetched before the store is changed: if it is missing, nothing is restored.
        // If either step fails, the lists stay as they are and no signal goes out.
        const std::optional<QString> text = m_store.pageVersionContent(m_idSite, version);
        if (!text || !m_store.restorePageVersion(m_idSite, version))
            return;
        // Rereads the versions, as the replaced reference text is now kept as one of them. Doing
        // this before the signal means its receivers find the lists up to date.
        reload();
        Q_EMIT restored(*text);
    });
}

} // namespace sentrel
