#pragma once

#include <QWidget>

class QLineEdit;

namespace sentrel {

class m;

// Edits or deletes one POST variable of the site in the editor. Created on its
// first opening (centred over the editor then); Update and Cancel destroy it,
// Delete only hides it for the next opening. Each button says what was done,
// so that the editor can reload from the store; its own close control says
// nothing.
class newPostVar : public QWidget
{
    Q_OBJECT
public:
    newPostVar(m &store, QWidget &editor);

    // The opening: takes the variable, shows it and takes the focus.
    void showVariable(qint16 id, const QString &name, const QString &value);

Q_SIGNALS:
    void saved(); // Update: written, and the dialog closed
    void deleted(); // Delete: removed, and the dialog hidden
    void cancelled(); // Cancel: nothing written, and the dialog closed

private:
    void update();
    void deleteVariable();
    void cancel();

    m &m_store;
    QString nName;
    QString nValue;
    qint16 idPostVar = 0;
    QLineEdit *m_pvName;
    QLineEdit *m_pvValue;
};

} // namespace sentrel
