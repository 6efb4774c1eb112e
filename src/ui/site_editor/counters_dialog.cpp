#include "ui/site_editor/counters_dialog.h"

#include "store/store.h"
#include "ui/site_editor/evidence_frame.h"
#include "ui/site_editor/site_history_panel.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/dialog_keys.h"
#include "ui/widgets/screen_placement.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace sentrel {

frmCounters::frmCounters(m &store, qint32 id, QWidget &editor)
    : QWidget(&editor, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_store(store),
      idSite(id)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("counters"));
    setObjectName(QStringLiteral("frmCounters"));
    auto *frame = new QGroupBox(QStringLiteral("Counter Options"));
    auto *buttons = new QVBoxLayout(frame);
    const auto addButton = [buttons](const QString &caption, const char *name) {
        auto *button = new QPushButton(caption);
        button->setObjectName(QLatin1String(name));
        buttons->addWidget(button);
        return button;
    };
    connect(addButton(QStringLiteral("Clear This Site's Counter"), "btnClearSite"),
        &QPushButton::clicked, this, [this] { clearCounters(idSite); });
    // A negative id stands for every site.
    connect(addButton(QStringLiteral("Clear Counter For All Sites"), "btnClearAll"),
        &QPushButton::clicked, this, [this] { clearCounters(-1); });
    connect(addButton(QStringLiteral("Cancel"), "btnCancel"), &QPushButton::clicked, this,
        &frmCounters::leave);
    auto *layout = new QVBoxLayout(this);
    auto *history = new QHBoxLayout;
    history->addWidget(new SiteHistoryPanel(store, static_cast<qint16>(idSite)));
    history->addWidget(new EvidenceFrame(store, static_cast<qint16>(idSite)), 1);
    layout->addLayout(history, 1);
    layout->addWidget(frame);
    // No OK: Return presses the button with the focus. Without a close
    // control Escape does nothing either.
    giveDialogKeys(*this, nullptr, nullptr);

    // Load: at the editor's position, inside the screen.
    placeOnScreen(*this, editor.pos(), editor);
}

void frmCounters::clearCounters(qint32 id)
{
    guardAction(this, [&] { m_store.clearCounters(static_cast<qint16>(id)); });
    leave();
}

void frmCounters::leave()
{
    m_leaving = true;
    hide();
    close();
}

void frmCounters::closeEvent(QCloseEvent *event)
{
    // Without a close control the dialog is left only through its buttons.
    if (m_leaving)
        event->accept();
    else
        event->ignore();
}

} // namespace sentrel
