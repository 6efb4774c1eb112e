#pragma once

#include "alerts/mail_security.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace sentrel {

struct Settings;

// The Setup dialog's mail security: None / STARTTLS / TLS, the user name, the
// password (masked) and the fingerprint of a server certificate the user
// chose to trust. Its controls are named cmbSmtpSecurity, tSmtpUserName,
// tSmtpPassWord and tSmtpTrustedCert.
class MailSecurityFrame : public QWidget
{
    Q_OBJECT
public:
    explicit MailSecurityFrame(QWidget *parent = nullptr);

    void load(const Settings &settings);
    // Writes the four settings into settings.
    void save(Settings &settings) const;
    // What is typed, saved or not, as the mailer takes it.
    MailAccount account() const;
    // A certificate the test mail found untrusted, with the failure that
    // names it: shown with its fingerprint, and put in as the trusted one
    // when the user says Yes (it is saved with the other settings).
    void offerToTrust(const QString &failure, const QString &fingerprint);

private:
    QComboBox *m_security;
    QLineEdit *m_userName;
    QLineEdit *m_password;
    QLineEdit *m_trustedCert;
};

} // namespace sentrel
