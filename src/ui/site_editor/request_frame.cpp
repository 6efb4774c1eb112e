/*
 * Builds the controls for a site's request settings and moves their values between the screen and
 * a Site record. load() fills the controls, store() copies them back into the record, and
 * checkRequest() parses what is typed without touching the record. When the editor saves, it calls
 * store() first and checkRequest() afterwards, and a false answer stops it before the record
 * reaches the store.
 */
#include "ui/site_editor/request_frame.h"

#include "base/request_headers.h"
#include "base/status_ranges.h"
#include "ui/widgets/buddy_label.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/file_dialog.h"
#include "ui/widgets/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>

namespace sentrel {

RequestFrame::RequestFrame(QWidget *parent)
    : QGroupBox(QStringLiteral("Request"), parent),
      m_headers(new QPlainTextEdit),
      m_authKind(new QComboBox),
      m_clientCert(new QLineEdit),
      m_clientCertPassWord(new QLineEdit),
      m_timeout(new QSpinBox),
      m_followRedirects(new QCheckBox(QStringLiteral("Follow redirects"))),
      m_expectStatus(new QLineEdit),
      m_useProxy(new QCheckBox(QStringLiteral("Use the proxy")))
{
    m_headers->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_headers->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_headers->setTabChangesFocus(true);
    // Two lines of text plus 12 pixels: a line spacing of 15 gives a height of 42.
    m_headers->setFixedHeight(m_headers->fontMetrics().lineSpacing() * 2 + 12);
    m_headers->setPlaceholderText(QStringLiteral("X-Api-Key: ..., one header a line"));
    // The order matters to load(), which selects index 0 for basic and 1 for bearer; store() and
    // bearer() read the data strings instead, so the captions carry no meaning for them.
    m_authKind->addItem(QStringLiteral("Basic (user name, password)"), QStringLiteral("basic"));
    m_authKind->addItem(QStringLiteral("Bearer (the token in Password)"), QStringLiteral("bearer"));
    m_clientCert->setPlaceholderText(QStringLiteral("PEM (certificate and key) or PKCS#12"));
    m_clientCertPassWord->setEchoMode(QLineEdit::Password);
    m_clientCertPassWord->setPlaceholderText(QStringLiteral("passphrase"));
    m_timeout->setRange(0, maxTimeoutSeconds);
    m_timeout->setSuffix(QStringLiteral(" s"));
    // Shown in place of the range's minimum, so a value of 0 reads as Setup's and not as 0 s.
    m_timeout->setSpecialValueText(QStringLiteral("Setup's"));
    m_timeout->setToolTip(QStringLiteral("How long this site's request may take; Setup's: the"
                                         " TCP Timeout of Setup"));
    m_expectStatus->setPlaceholderText(QStringLiteral("any; 200-299,301"));
    m_expectStatus->setToolTip(
        QStringLiteral("An answer with another status fails the check"));
    m_useProxy->setToolTip(QStringLiteral("Off: this site goes direct, whatever Setup's proxy"));
    auto *browse = new QPushButton(QStringLiteral("Browse"));

    auto *grid = new QGridLayout(this);
    const auto addLabel = [grid](const QString &text, int row, int column, QWidget *box) {
        grid->addWidget(buddyLabel(text, box), row, column, Qt::AlignTop);
    };
    addLabel(QStringLiteral("Headers"), 0, 0, m_headers);
    grid->addWidget(m_headers, 0, 1, 1, 3);
    addLabel(QStringLiteral("Authentication"), 1, 0, m_authKind);
    grid->addWidget(m_authKind, 1, 1);
    addLabel(QStringLiteral("Time-out"), 1, 2, m_timeout);
    grid->addWidget(m_timeout, 1, 3);
    addLabel(QStringLiteral("Client certificate"), 2, 0, m_clientCert);
    auto *certificate = new QHBoxLayout;
    // The path gets two shares of the spare width and the passphrase one.
    certificate->addWidget(m_clientCert, 2);
    certificate->addWidget(browse);
    certificate->addWidget(m_clientCertPassWord, 1);
    // This box has no label of its own, so screen readers need the name from here.
    m_clientCertPassWord->setAccessibleName(QStringLiteral("Client certificate passphrase"));
    grid->addLayout(certificate, 2, 1, 1, 3);
    addLabel(QStringLiteral("Expected statuses"), 3, 0, m_expectStatus);
    auto *flags = new QHBoxLayout;
    flags->addWidget(m_expectStatus, 1);
    flags->addWidget(m_followRedirects);
    flags->addWidget(m_useProxy);
    grid->addLayout(flags, 3, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    nameControls({{this, "fraRequest"}, {m_headers, "tHeaders"}, {m_authKind, "cboAuthKind"},
        {m_clientCert, "tClientCert"}, {browse, "btnBrowseClientCert"},
        {m_clientCertPassWord, "tClientCertPassWord"}, {m_timeout, "tTimeoutSeconds"},
        {m_followRedirects, "cFollowRedirects"}, {m_expectStatus, "tExpectStatus"},
        {m_useProxy, "cUseProxy"}});
    connect(browse, &QPushButton::clicked, this, &RequestFrame::browseClientCert);
    connect(m_authKind, &QComboBox::currentIndexChanged, this,
        [this] { Q_EMIT authKindChanged(bearer()); });
}

void RequestFrame::load(const Site &record)
{
    m_headers->setPlainText(record.request->headers);
    m_authKind->setCurrentIndex(record.bearer() ? 1 : 0);
    m_clientCert->setText(record.request->clientCert);
    m_clientCertPassWord->setText(record.request->clientCertPassWord);
    // A value outside the range is shown at its nearest end, 600 as 180. store() makes the same
    // clamp to tell whether the box was changed.
    m_timeout->setValue(std::clamp(record.request->timeoutSeconds, 0, maxTimeoutSeconds));
    m_followRedirects->setChecked(record.request->followRedirects);
    m_expectStatus->setText(record.request->expectStatus);
    m_useProxy->setChecked(record.request->useProxy);
    // Sent explicitly because currentIndexChanged stays silent when the index was already right,
    // as on a first load of a basic site, and the editor sets its user name box by this signal.
    Q_EMIT authKindChanged(bearer());
}

// Expects the record that load() showed, since its old time-out is compared with the box: a stored
// 600 shown as 180 stays 600 if left alone, while choosing 90 writes 90.
void RequestFrame::store(Site &record) const
{
    record.request->headers = m_headers->toPlainText();
    record.request->authKind = m_authKind->currentData().toString();
    record.request->clientCert = m_clientCert->text().trimmed();
    // Kept as typed, unlike the trimmed path, because spaces at either end can be part of a
    // passphrase.
    record.request->clientCertPassWord = m_clientCertPassWord->text();
    // A stored time-out above the box's range stays as it is.
    if (m_timeout->value() != std::clamp(record.request->timeoutSeconds, 0, maxTimeoutSeconds))
        record.request->timeoutSeconds = m_timeout->value();
    record.request->followRedirects = m_followRedirects->isChecked();
    record.request->expectStatus = m_expectStatus->text().trimmed();
    record.request->useProxy = m_useProxy->isChecked();
}

bool RequestFrame::bearer() const
{
    return m_authKind->currentData().toString() == QLatin1String("bearer");
}

// Stops at the first problem, headers before statuses, so the user gets one message at a time.
bool RequestFrame::checkRequest()
{
    const RequestHeaders headers = RequestHeaders::parse(m_headers->toPlainText());
    if (headers.error) {
        MessageBox::information(this,
            QStringLiteral("The request headers cannot be sent: ") + headers.error->message());
        QTextCursor cursor(m_headers->document()->findBlockByNumber(headers.error->line - 1));
        m_headers->setTextCursor(cursor);
        m_headers->setFocus();
        return false;
    }
    const StatusRanges ranges = StatusRanges::parse(m_expectStatus->text());
    if (ranges.error()) {
        MessageBox::information(
            this, QStringLiteral("The expected statuses cannot be read: ") + *ranges.error());
        m_expectStatus->setFocus();
        return false;
    }
    return true;
}

void RequestFrame::browseClientCert()
{
    const QString current = m_clientCert->text().trimmed();
    // Starts in the folder of the present path, so /certs/site.pem opens /certs, and in the home
    // folder when the box is blank.
    const QString directory = current.isEmpty() ? QDir::homePath() : QFileInfo(current).absolutePath();
    const std::optional<QString> chosen = FileDialog::getOpenFileName(this,
        QStringLiteral("Client certificate"), directory,
        QStringLiteral("Certificates (*.pem *.crt *.p12 *.pfx);;All files (*)"));
    // Without a choice the path stays as it was.
    if (chosen)
        m_clientCert->setText(QDir::toNativeSeparators(*chosen));
}

} // namespace sentrel
