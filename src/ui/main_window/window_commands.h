#pragma once

#include "ui/main_window/site_grid.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace sentrel {

class AlertDispatch;
class CheckEngine;
class Clock;
class PageFetch;
class frmControl;
class frmReport;
class m;
class site;

// What the main window's commands do: the site editor opened on a site, a new
// site added and edited, a site deleted after asking, the setup dialog, the
// two links. The editor is made for each opening, the setup dialog once and
// then only hidden; both are windows of the main window's.
class WindowCommands : public QObject
{
    Q_OBJECT
public:
    WindowCommands(m &store, AlertDispatch &alerts, PageFetch &pageFetch, CheckEngine &engine,
        const Clock &clock, const QString &programDirectory, QWidget &window);

    void editSite(qint16 id);
    // The site's editor with its content dialog showing the last page's difference.
    void showDifference(qint16 id);
    void newSite();
    void deleteSiteAsked(qint16 id);
    // Asks once, naming how many, and deletes the sites on Yes.
    void deleteSitesAsked(const QList<qint16> &ids);
    // An action of the grid's menu or keys on the sites selected.
    void runSiteAction(SiteAction action, const QList<qint16> &ids);
    // Import...: a file chosen, its preview, the sites added on confirmation.
    void importSites();
    // Export...: every site to a CSV or JSON file chosen.
    void exportSites();
    void openSetup();
    void openOnlineHelp();
    // Report...: one report window at a time.
    void openReport();
    void openHomePage();
    // At shut-down: the editor and the setup dialog go.
    void closeDialogs();

Q_SIGNALS:
    // The editor has been left: the grid is to be refilled, and the main
    // window brought back. Errors of the refill are shown over the editor.
    void editorLeft(QWidget *editor);
    // A site without an open editor has been deleted: the grid is to be refilled.
    void siteDeleted();
    // The setup dialog has been hidden: Close to tray may have changed.
    void setupHidden();
    // Sites were changed, added or deleted by a command: the grid is to be refilled.
    void sitesChanged();
    // A command's outcome, for the status line.
    void statusText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openEditor(qint16 id, bool newSite);
    void showError(const QString &message);

    m &m_store;
    AlertDispatch &m_alerts;
    PageFetch &m_pageFetch;
    CheckEngine &m_engine;
    const Clock &m_clock;
    QString m_programDirectory;
    QWidget &m_window;
    QPointer<site> m_siteEditor;
    QPointer<frmControl> m_setup;
    QPointer<frmReport> m_report;
};

} // namespace sentrel
