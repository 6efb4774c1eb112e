#pragma once

#include <QWidget>

class QLineEdit;

namespace sentrel {

class master;

// The site editor, opened on one site and destroyed when it is left.
class site : public QWidget
{
    Q_OBJECT
public:
    explicit site(master &owner);

    qint16 idSite = 0;
    void populateMe();

    QLineEdit *tUrl() const { return m_tUrl; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    master &m_owner;
    QLineEdit *m_tUrl;
};

} // namespace sentrel
