#pragma once

#include "base/compare_rule.h"

#include <QWidget>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace sentrel {

class DifferenceFrame;
class master;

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
    frmContent(master &owner, QWidget &editor);

    qint16 idSite = 0;
    QString content;

    void populateMe();
    void formExit();

    QPlainTextEdit *tContent() const { return m_tContent; }
    QPushButton *btnLoad() const { return m_btnLoad; }
    QPushButton *btnOk() const { return m_btnOk; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    QPushButton *btnShowDifference() const { return m_btnShowDifference; }
    QPushButton *btnAccept() const { return m_btnAccept; }
    DifferenceFrame *fraDifference() const { return m_fraDifference; }
    QPlainTextEdit *tDifference() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadFromUrl();
    void setFetching(bool fetching);
    void ok();
    void showContent(const QString &text);
    QString typedContent() const;
    void refreshDifference();
    void acceptPage();

    master &m_owner;
    bool m_leaving = false;
    QString m_shownText; // what tContent was last given, exactly
    QString m_contentRuntime;
    CompareRule m_rule; // the site's, as stored
    bool m_lastUp = false; // the site's state after its last check
    QPlainTextEdit *m_tContent;
    QPushButton *m_btnLoad;
    QPushButton *m_btnOk;
    QPushButton *m_btnCancel;
    QPushButton *m_btnShowDifference;
    QPushButton *m_btnAccept;
    DifferenceFrame *m_fraDifference;
};

} // namespace sentrel
