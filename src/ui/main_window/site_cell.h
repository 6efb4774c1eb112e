#pragma once

#include "ui/main_window/text_contrast.h"

#include <QTableWidgetItem>

namespace sentrel {

// The URL cell of a site's grid row: its background shows the site's state,
// its text is black or white, whichever reads better on that colour, and a
// screen reader hears the state in words after the address.
class SiteCell : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;

    // "up", "down" or "inactive", as the colour shows it; set before the colour,
    // whose change tells the view.
    void setStateWord(const QString &word) { m_stateWord = word; }

    QVariant data(int role) const override
    {
        if (role == Qt::ForegroundRole && background().style() != Qt::NoBrush)
            return QBrush(readableTextOn(background().color()));
        if (role == Qt::AccessibleTextRole && !m_stateWord.isEmpty())
            return QString(text() + QStringLiteral(", ") + m_stateWord);
        return QTableWidgetItem::data(role);
    }

private:
    QString m_stateWord;
};

} // namespace sentrel
