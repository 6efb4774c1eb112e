#pragma once

#include "store/page_versions.h"

#include <QGroupBox>
#include <QList>
#include <QString>

class QComboBox;
class QPushButton;

namespace sentrel {

class m;

// The content dialog's past versions of a site's reference text: the
// difference between a version and another, the reference text or the page
// the last check fetched, in a window of its own; and a version made the
// reference text again, after the user's yes.
class VersionsFrame : public QGroupBox
{
    Q_OBJECT
public:
    VersionsFrame(m &store, qint16 idSite, QWidget *parent = nullptr);

    // Reads the site's versions now.
    void reload();
    void compare();
    void restore();

    // What "Make This The Reference" asks first.
    static QString restoreQuestion(const QString &version);

Q_SIGNALS:
    // A version has become the reference text.
    void restored(const QString &reference);

private:
    // "the version replaced 10 Mar 2026 10:00:30"
    QString versionName(qint64 idVersion) const;
    // The text of the chosen side: a version, the reference or the last page.
    QString textOf(qint64 choice);

    m &m_store;
    const qint16 m_idSite;
    QList<PageVersion> m_versions;
    QComboBox *m_cboVersion;
    QComboBox *m_cboCompareWith;
    QPushButton *m_btnCompare;
    QPushButton *m_btnRestore;
};

} // namespace sentrel
