#pragma once

#include "store/maintenance_window.h"
#include "store/site_record.h"

#include <QList>
#include <QTimeZone>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace sentrel {

class m;

// Adds or changes one maintenance window: every week on its days from a
// local time for a number of minutes, or once between two local times; for
// every site or one. OK stores it (a window that cannot be stored is refused
// and says why); saved() follows. Window-modal over its opener, without an
// event loop of its own; it goes when left.
class MaintenanceWindowDialog : public QWidget
{
    Q_OBJECT
public:
    // sites: those a window may be for, each offered after "Every site";
    // with siteFixed the window stays for its own site (the site editor's).
    MaintenanceWindowDialog(m &store, const MaintenanceWindow &window, const QList<Site> &sites,
        bool siteFixed, const QTimeZone &zone, QWidget &opener);

    // The window as the controls say.
    MaintenanceWindow typed() const;
    // OK: stores the window; false (and says why) when it cannot be stored.
    bool save();

Q_SIGNALS:
    void saved();

private:
    void showKind();

    m &m_store;
    MaintenanceWindow m_window;
    QTimeZone m_zone;
    QComboBox *m_site = nullptr;
    QRadioButton *m_weekly = nullptr;
    QRadioButton *m_once = nullptr;
    QList<QCheckBox *> m_days; // Monday first
    QTimeEdit *m_start = nullptr;
    QSpinBox *m_minutes = nullptr;
    QDateTimeEdit *m_from = nullptr;
    QDateTimeEdit *m_to = nullptr;
    QCheckBox *m_untilResumed = nullptr;
    QLineEdit *m_note = nullptr;
};

} // namespace sentrel
