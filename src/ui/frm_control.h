#pragma once

#include <QWidget>

namespace sentrel {

class master;

// The setup dialog: created once, then only hidden; each opening reloads it.
class frmControl : public QWidget
{
    Q_OBJECT
public:
    explicit frmControl(master &owner);

    void populateMe();
    int populateCount() const { return m_populateCount; }

private:
    master &m_owner;
    int m_populateCount = 0;
};

} // namespace sentrel
