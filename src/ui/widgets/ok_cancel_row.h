#pragma once

#include <QHBoxLayout>
#include <QPushButton>

namespace sentrel {

// A dialog's OK and Cancel buttons (btnOk, btnCancel), right-aligned in a row.
inline QHBoxLayout *okCancelRow(QPushButton *&ok, QPushButton *&cancel)
{
    ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btnOk"));
    cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

} // namespace sentrel
