#pragma once

#include "cli/site_import.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace sentrel {

class m;

// The window's import, "frmImport": what the file's import will add, what it
// skips and why, and what of the file is not imported, in the list
// `lstImport`; Import (`btnImportSites`) adds the sites in one go, Cancel
// adds none.
class ImportPreview : public QWidget
{
    Q_OBJECT
public:
    ImportPreview(m &store, const QString &fileName, cli::ImportPlan plan, QWidget &owner);

    const cli::ImportPlan &plan() const { return m_plan; }

Q_SIGNALS:
    // The sites were added: how many.
    void imported(int count);

private:
    void importSites();

    m &m_store;
    QString m_fileName;
    cli::ImportPlan m_plan;
};

} // namespace sentrel
