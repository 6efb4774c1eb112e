#pragma once

#include "alerts/placeholders.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

namespace sentrel {

class m;
class smtp;
class SystemOperations;

// Raises the alerts for a site found down, in this order: the e-mail (when the
// setting and the site's flag are both on), the sound, the program; and offers
// the small desktop operations the windows share.
class AlertDispatch : public QObject
{
    Q_OBJECT
public:
    static inline const QString mailSubject
        = QStringLiteral("A WEB SITE ERROR HAS OCCURED - message from sentrel");

    AlertDispatch(m &store, SystemOperations &system, QObject *parent = nullptr);
    ~AlertDispatch() override;

    // done is called when every alert for the site has gone out; alerts for
    // several sites go out one after the other. Nothing here raises.
    void sendAlerts(qint16 idSite, std::function<void()> done);
    // Nonzero when the sound started playing.
    qint32 playWave(const QString &fname);
    // Runs the program template with sample values: site 27 at productSiteRoot.
    void testShellExecuteAlert(const QString &exeCutable);
    void openFileFromSystem(const QString &fname);
    static bool isEmail(const QString &theAddress);

private:
    struct Job
    {
        qint16 idSite;
        std::function<void()> done;
    };

    void startNextJob();
    void afterMail(const AlertValues &values);
    void finishJob();
    void runProgram(const QString &commandTemplate, const AlertValues &values);
    QString dateNow() const;

    m &m_store;
    SystemOperations &m_system;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    std::unique_ptr<smtp> m_mailer;
};

} // namespace sentrel
