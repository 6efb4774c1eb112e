/*
 * Edits the mail server's security mode, login and trusted certificate. load and save move the
 * four values between Settings and the controls, and account reuses save so that a test mail runs
 * with what is typed at the moment. offerToTrust changes only the certificate box, so its effect
 * reaches Settings through a later save like any other edit.
 */
#include "ui/setup/mail_security_frame.h"

#include "store/settings.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/message_box.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace sentrel {

MailSecurityFrame::MailSecurityFrame(QWidget *parent)
    : QWidget(parent),
      m_security(new QComboBox),
      m_userName(new QLineEdit),
      m_password(new QLineEdit),
      m_trustedCert(new QLineEdit)
{
    for (const MailSecurity security :
        {MailSecurity::None, MailSecurity::StartTls, MailSecurity::Tls}) {
        static const char *const captions[] = {"None", "STARTTLS", "TLS"};
        // The caption is picked by the enum's numeric value, so captions must follow the order of
        // MailSecurity. The item's data holds the name that goes into the settings, which keeps
        // captions free to change.
        m_security->addItem(
            QLatin1String(captions[static_cast<int>(security)]), mailSecurityName(security));
    }
    m_security->setToolTip(QStringLiteral(
        "None: plain SMTP, port 25. STARTTLS: encryption after connecting, port 587. "
        "TLS: encrypted from the start, port 465. A port in the SMTP box wins."));
    m_userName->setToolTip(QStringLiteral("The mail account's login; empty: no login"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setToolTip(
        QStringLiteral("Sent only over STARTTLS or TLS; an app password where the provider "
                       "asks for one"));
    m_trustedCert->setPlaceholderText(QStringLiteral("only for a server with its own certificate"));
    m_trustedCert->setToolTip(QStringLiteral(
        "The SHA-256 fingerprint of a server certificate to trust although no authority vouches "
        "for it"));

    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    const auto addRow = [form](const QString &label, QWidget *box) {
        box->setAccessibleName(label);
        form->addRow(label, box);
    };
    addRow(QStringLiteral("Security"), m_security);
    addRow(QStringLiteral("User name"), m_userName);
    addRow(QStringLiteral("Password"), m_password);
    addRow(QStringLiteral("Trusted certificate"), m_trustedCert);
    nameControls(
        {{this, "frmMailSecurity"}, {m_security, "cmbSmtpSecurity"}, {m_userName, "tSmtpUserName"},
            {m_password, "tSmtpPassWord"}, {m_trustedCert, "tSmtpTrustedCert"}});
}

void MailSecurityFrame::load(const Settings &settings)
{
    // The stored text is turned into the enum and back to a name before the search, so the lookup
    // uses the same spelling the items were given.
    m_security->setCurrentIndex(
        m_security->findData(mailSecurityName(mailSecurityOf(settings.smtpSecurity))));
    m_userName->setText(settings.smtpUserName);
    m_password->setText(settings.smtpPassWord);
    m_trustedCert->setText(settings.smtpTrustedCert);
}

void MailSecurityFrame::save(Settings &settings) const
{
    settings.smtpSecurity = m_security->currentData().toString();
    settings.smtpUserName = m_userName->text().trimmed();
    // Unlike the other two texts the password is not trimmed, because blanks can be part of it.
    settings.smtpPassWord = m_password->text();
    settings.smtpTrustedCert = m_trustedCert->text().trimmed();
}

MailAccount MailSecurityFrame::account() const
{
    // Starts from default settings, so just the four values of this frame come from the user;
    // nothing is written to the caller's settings.
    Settings settings;
    save(settings);
    return mailAccountOf(settings);
}

void MailSecurityFrame::offerToTrust(const QString &failure, const QString &fingerprint)
{
    // Both texts go into one arg call, which replaces the markers in a single pass; with two
    // chained calls a %2 inside the failure text would be taken for a marker.
    const bool trusted = MessageBox::question(this,
        QStringLiteral("The test e-mail could not be sent.\n%1\n\n"
                       "Trust this certificate for the mail server? Do so only when its SHA-256 "
                       "fingerprint is the one your mail administrator gives:\n%2")
            .arg(failure, fingerprint));
    if (!trusted)
        return;
    // account reads this box, so a repeated test uses the fingerprint at once, before the settings
    // are saved.
    m_trustedCert->setText(fingerprint);
    MessageBox::information(this,
        QStringLiteral("The certificate is trusted from now on when you save the settings with "
                       "OK. Send the test e-mail again to try it."));
}

} // namespace sentrel
