/*
 * Builds the row with the filter box and the import and export buttons, and passes what the user
 * does there on as signals; the filtering and the file work are done by whoever is connected. An
 * event filter on the box sees its keys first and uses a few of them to clear the text or to move
 * on to the grid.
 */
#include "ui/main_window/filter_bar.h"

#include "ui/widgets/control_names.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace sentrel {

FilterBar::FilterBar(QWidget &parent, QBoxLayout &column, QWidget &grid)
    : QObject(&parent), m_tFilter(new QLineEdit(&parent)), m_grid(grid)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Filter:"), &parent);
    label->setBuddy(m_tFilter);
    m_tFilter->setPlaceholderText(QStringLiteral("address or tag (Ctrl+F)"));
    m_tFilter->setClearButtonEnabled(true);
    auto *btnImport = new QPushButton(QStringLiteral("Import..."), &parent);
    auto *btnExport = new QPushButton(QStringLiteral("Export..."), &parent);
    btnImport->setToolTip(
        QStringLiteral("Adds the sites of a list, CSV, YAML or OPML file (Ctrl+O)"));
    btnExport->setToolTip(QStringLiteral("Writes every site to a CSV or JSON file (Ctrl+E)"));
    // ClickFocus lets the mouse give them the focus but leaves them out of the Tab chain.
    for (QWidget *control : {static_cast<QWidget *>(m_tFilter), static_cast<QWidget *>(btnImport),
             static_cast<QWidget *>(btnExport)})
        control->setFocusPolicy(Qt::ClickFocus);
    row->addWidget(label);
    row->addWidget(m_tFilter, 1);
    row->addWidget(btnImport);
    row->addWidget(btnExport);
    column.addLayout(row);
    nameControls({{m_tFilter, "tFilter"}, {btnImport, "btnImport"}, {btnExport, "btnExport"}});
    describeControls({{m_tFilter, "Filter",
        "Shows only the sites whose address or tags hold the text typed. Escape clears it."}});

    // The slot is a template parameter, so each call can pass its own lambda. Those lambdas
    // capture the bar, which is a child of parent and so is not left behind by it.
    const auto shortcut = [&parent](QKeyCombination keys, auto slot) {
        auto *key = new QShortcut(QKeySequence(keys), &parent);
        key->setContext(Qt::WindowShortcut);
        QObject::connect(key, &QShortcut::activated, &parent, slot);
    };
    shortcut(Qt::CTRL | Qt::Key_F, [this] {
        m_tFilter->setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, typing replaces it.
        m_tFilter->selectAll();
    });
    shortcut(Qt::CTRL | Qt::Key_O, [this] { Q_EMIT importRequested(); });
    shortcut(Qt::CTRL | Qt::Key_E, [this] { Q_EMIT exportRequested(); });
    connect(btnImport, &QPushButton::clicked, this, &FilterBar::importRequested);
    connect(btnExport, &QPushButton::clicked, this, &FilterBar::exportRequested);
    // Connected to textChanged and not textEdited, so that clearing the box from code, as Escape
    // does, also brings all rows back.
    connect(m_tFilter, &QLineEdit::textChanged, this, &FilterBar::filterChanged);
    m_tFilter->installEventFilter(this);
}

// Returning true keeps the key from the box; false lets the box handle it as usual. The cast below
// relies on the test for KeyPress.
bool FilterBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_tFilter || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        // Escape works in two steps: with "shop" in the box the first press empties it, and the
        // second, finding it empty, moves the focus to the grid.
        if (m_tFilter->text().isEmpty())
            m_grid.setFocus(Qt::OtherFocusReason);
        else
            m_tFilter->clear();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_grid.setFocus(Qt::OtherFocusReason);
        return true;
    default:
        return false;
    }
}

} // namespace sentrel
