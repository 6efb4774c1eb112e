/*
 * A small window that changes or removes one stored variable by its id and reports back through
 * signals. The editor hands it the variable through showVariable(), and Update and Delete then act
 * on the id kept from there. Both write to the store first and signal afterwards, because the
 * editor answers the signals by reloading itself from the store.
 */
#include "ui/site_editor/post_var_dialog.h"

#include "store/store.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/dialog_keys.h"
#include "ui/widgets/screen_placement.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sentrel {

newPostVar::newPostVar(m &store, QWidget &editor)
    : QWidget(&editor, Qt::Window),
      m_store(store),
      m_pvName(new QLineEdit(QStringLiteral("enter name here"))),
      m_pvValue(new QLineEdit(QStringLiteral("enter value here")))
{
    // close() therefore ends in a deferred delete, so update() and cancel() can still emit their
    // signal after it. The hide() in deleteVariable() does not trigger this.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Add / Edit Post Variable"));
    auto *frame = new QGroupBox(QStringLiteral("HTTP Post Variables"));
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Name"), m_pvName);
    fields->addRow(QStringLiteral("Value"), m_pvValue);
    auto *buttons = new QHBoxLayout;
    const auto addButton = [buttons](const QString &caption, const char *name) {
        auto *button = new QPushButton(caption);
        button->setObjectName(QLatin1String(name));
        buttons->addWidget(button);
        return button;
    };
    connect(addButton(QStringLiteral("Update"), "btnUpdate"), &QPushButton::clicked, this,
        &newPostVar::update);
    connect(addButton(QStringLiteral("Delete"), "btnDelete"), &QPushButton::clicked, this,
        &newPostVar::deleteVariable);
    connect(addButton(QStringLiteral("Cancel"), "btnCancel"), &QPushButton::clicked, this,
        &newPostVar::cancel);
    auto *column = new QVBoxLayout(frame);
    column->addLayout(fields);
    column->addLayout(buttons);
    (new QVBoxLayout(this))->addWidget(frame);
    nameControls({{this, "newPostVar"}, {m_pvName, "pvName"}, {m_pvValue, "pvValue"}});
    // The lookup by object name finds the buttons because the layouts above have already made them
    // descendants of this widget.
    giveDialogKeys(*this, findChild<QPushButton *>(QStringLiteral("btnUpdate")),
        findChild<QPushButton *>(QStringLiteral("btnCancel")));

    // Load: centred over the editor, inside the screen.
    resize(sizeHint().expandedTo(QSize(320, 0)));
    // The size is set first because centring needs it: an editor at x 100 and 800 wide with a
    // dialog 320 wide gives 100 + 400 - 160 = 340.
    placeOnScreen(*this,
        QPoint(editor.x() + editor.width() / 2 - width() / 2,
            editor.y() + editor.height() / 2 - height() / 2),
        editor);
}

void newPostVar::showVariable(qint16 id, const QString &name, const QString &value)
{
    idPostVar = id;
    nName = name;
    nValue = value;
    m_pvName->setText(nName);
    m_pvValue->setText(nValue);
    repaint();
    show();
    raise();
    activateWindow();
}

void newPostVar::update()
{
    nName = m_pvName->text();
    nValue = m_pvValue->text();
    guardAction(this, [this] { m_store.updatePostVars(idPostVar, nName, nValue); });
    close();
    Q_EMIT saved();
}

void newPostVar::deleteVariable()
{
    // Goes by the id alone, so text typed into the boxes plays no part.
    guardAction(this, [this] { m_store.deletePostVars(idPostVar); });
    hide();
    Q_EMIT deleted();
}

void newPostVar::cancel()
{
    close();
    Q_EMIT cancelled();
}

} // namespace sentrel
