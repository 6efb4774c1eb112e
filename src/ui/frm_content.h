#pragma once

#include <QWidget>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace sentrel {

class PageFetch;
class m;

// Edits a site's reference text, the text every check compares the fetched
// page with, and can replace it with the page as the site serves it now.
// Created for each opening; it has no close control and is left only through
// OK or Cancel. Beside the text it can show how the page the last check
// fetched differs from it, so the user sees why a site is down.
class frmContent : public QWidget
{
    Q_OBJECT
public:
    // The reference text of site id, a window of the editor's at its
    // position; Load From Url fetches the page through pageFetch.
    frmContent(m &store, PageFetch &pageFetch, qint16 id, QWidget &editor);

    void populateMe();
    void formExit();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadFromUrl();
    void setFetching(bool fetching);
    void ok();
    void showContent(const QString &text);
    QString typedContent() const;
    void refreshDifference();

    m &m_store;
    PageFetch &m_pageFetch;
    const qint16 idSite;
    QString content;
    bool m_leaving = false;
    QString m_shownText; // what tContent was last given, exactly
    QString m_contentRuntime;
    QPlainTextEdit *m_tContent;
    QPushButton *m_btnLoad;
    QPushButton *m_btnOk;
    QPushButton *m_btnCancel;
    QPushButton *m_btnShowDifference;
    QGroupBox *m_fraDifference;
    QPlainTextEdit *m_tDifference;
};

} // namespace sentrel
