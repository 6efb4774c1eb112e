#pragma once

#include "base/page_comparison.h"
#include "store/site_record.h"

#include <QWidget>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace sentrel {

class DifferenceFrame;
class ElidedLabel;
class VersionsFrame;
class PageFetch;
class m;

// Edits a site's reference text, the text every check compares the fetched
// page with, and can replace it with the page as the site serves it now.
// Created for each opening; it has no close control and is left only through
// OK or Cancel. Beside the text it can show how the page the last check
// fetched differs from it as the site's compare rule sees it, and why that
// check was up or down, and make that page the reference in one step.
class frmContent : public QWidget
{
    Q_OBJECT
public:
    // The reference text of site id, a window of the editor's at its
    // position; Load From Url fetches the page through pageFetch.
    frmContent(m &store, PageFetch &pageFetch, qint16 id, QWidget &editor);

    void populateMe();
    void formExit();
    // Shows the difference beside the text, as its button does.
    void showDifference();
    // A check of a site has been recorded: when it is this dialog's site, the
    // difference shows the page that check fetched, and its verdict.
    void siteRecorded(const Site &recorded);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadFromUrl();
    void setFetching(bool fetching);
    void ok();
    void showContent(const QString &text);
    QString typedContent() const;
    void refreshDifference();
    // Widens the dialog for the difference beside the text, and back.
    void fitDifference(bool shown);
    void acceptPage();

    m &m_store;
    PageFetch &m_pageFetch;
    const qint16 idSite;
    QString content;
    bool m_leaving = false;
    QString m_shownText; // what tContent was last given, exactly
    QString m_contentRuntime;
    PageComparison m_comparison; // by the site's rule, as stored
    bool m_lastUp = false; // the site's state after its last check
    int m_differenceWidth = 0; // what showing the difference widened the dialog by
    QPlainTextEdit *m_tContent;
    QGroupBox *m_fraContent = nullptr;
    ElidedLabel *m_lblUrl;
    QPushButton *m_btnLoad;
    QPushButton *m_btnOk;
    QPushButton *m_btnCancel;
    QPushButton *m_btnShowDifference;
    QPushButton *m_btnAccept;
    DifferenceFrame *m_fraDifference;
    VersionsFrame *m_fraVersions;
};

} // namespace sentrel
