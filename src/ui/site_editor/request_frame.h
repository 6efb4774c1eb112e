#pragma once

#include "store/site_record.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace sentrel {

// The site editor's frame for what a site's request carries beyond address,
// method and credentials: extra headers, basic or bearer authentication (the
// token in the password box), a TLS client certificate and its passphrase,
// its own time-out, whether redirects are followed, the statuses it expects
// and whether it takes Setup's proxy. The defaults send the request as it
// always was. Its controls are named tHeaders, cboAuthKind, tClientCert,
// btnBrowseClientCert, tClientCertPassWord, tTimeoutSeconds, cFollowRedirects,
// tExpectStatus and cUseProxy.
class RequestFrame : public QGroupBox
{
    Q_OBJECT
public:
    static constexpr int maxTimeoutSeconds = 180;

    explicit RequestFrame(QWidget *parent = nullptr);

    void load(const Site &record);
    // Writes the controls' values into the site's request fields.
    void store(Site &record) const;
    // True when the headers and statuses typed can be sent; otherwise says why
    // (naming the line) in a message box and puts the focus there.
    bool checkRequest();
    bool bearer() const;

Q_SIGNALS:
    // Basic or bearer was chosen: the editor's user name box means nothing with bearer.
    void authKindChanged(bool bearer);

private:
    void browseClientCert();

    QPlainTextEdit *m_headers;
    QComboBox *m_authKind;
    QLineEdit *m_clientCert;
    QLineEdit *m_clientCertPassWord;
    QSpinBox *m_timeout;
    QCheckBox *m_followRedirects;
    QLineEdit *m_expectStatus;
    QCheckBox *m_useProxy;
};

} // namespace sentrel
