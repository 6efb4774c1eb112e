#pragma once

#include <QWidget>

class QLineEdit;

namespace sentrel {

class m;
class site;

// Edits or deletes one POST variable of the site in the editor. Created on its
// first opening (centred over the editor then); Update and Cancel destroy it,
// Delete only hides it for the next opening. Its buttons lead back to the
// editor, reloaded from the store; its own close control does not.
class newPostVar : public QWidget
{
    Q_OBJECT
public:
    newPostVar(site &editor, m &store);

    QString nName;
    QString nValue;
    qint16 idPostVar = 0;

    // The opening: takes the variable, shows it and takes the focus.
    void showVariable(qint16 id, const QString &name, const QString &value);

    QLineEdit *pvName() const { return m_pvName; }
    QLineEdit *pvValue() const { return m_pvValue; }

private:
    void update();
    void deleteVariable();
    void cancel();
    void backToEditor();

    site &m_editor;
    m &m_store;
    QLineEdit *m_pvName;
    QLineEdit *m_pvValue;
};

} // namespace sentrel
