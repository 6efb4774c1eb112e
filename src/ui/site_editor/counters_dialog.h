#pragma once

#include <QWidget>

namespace sentrel {

class m;

// Resets the up and down counters of the editor's site or of every site.
// Created for each opening; it has no close control, and each of its buttons
// ends by closing it.
class frmCounters : public QWidget
{
    Q_OBJECT
public:
    // The counters of site id, a window of the editor's at its position.
    frmCounters(m &store, qint32 id, QWidget &editor);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void clearCounters(qint32 id);
    void leave();

    m &m_store;
    const qint32 idSite;
    bool m_leaving = false;
};

} // namespace sentrel
