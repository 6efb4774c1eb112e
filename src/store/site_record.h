#pragma once

#include "base/compare_rule.h"
#include "store/check_measures.h"

#include <QDateTime>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace sentrel {

// The methods a site can have, as the site editor stores them; a stored
// method is read in any letter case. Get and Post first, then the others in
// the order the editor offers them.
inline const QStringList &siteMethods()
{
    static const QStringList methods{QStringLiteral("get"), QStringLiteral("post"),
        QStringLiteral("head"), QStringLiteral("put"), QStringLiteral("patch"),
        QStringLiteral("delete"), QStringLiteral("options")};
    return methods;
}

// What a site's request carries beyond address, method and credentials.
struct SiteRequest : QSharedData
{
    QString headers; // extra request headers, one "Name: value" a line
    QString authKind = QStringLiteral("basic"); // "bearer": the password is the token
    QString clientCert; // a PEM file (certificate and key) or a PKCS#12 file
    QString clientCertPassWord; // its passphrase, in the clear here, protected at rest
    int timeoutSeconds = 0; // 0: the Setup time-out
    bool followRedirects = true; // false: the first answer is the page
    QString expectStatus; // "200-299,301"; empty: any whole answer is the page
    bool useProxy = true; // false: the site goes direct whatever Setup's proxy

    bool bearer() const { return authKind.trimmed().compare(u"bearer", Qt::CaseInsensitive) == 0; }
    bool isDefault() const
    {
        return headers.isEmpty() && !bearer() && clientCert.isEmpty()
            && clientCertPassWord.isEmpty() && timeoutSeconds == 0 && followRedirects
            && expectStatus.isEmpty() && useProxy;
    }
    // The one request at the defaults that sites share.
    static QSharedDataPointer<SiteRequest> defaults()
    {
        static const QSharedDataPointer<SiteRequest> shared(new SiteRequest);
        return shared;
    }
};

// One monitored site as the program holds it: a row of the sites table without
// its page texts. A database null reads as empty text, 0 or false.
struct Site
{
    qint16 id = 0; // idSite
    QString url;
    QString method; // as stored: "GET", "post", ...
    bool active = false;
    qint16 interval = 0; // tInterval: minutes between two checks
    QDateTime lastChecked; // UTC; invalid when the stored value is no date-time
    bool alertEmail = false; // a failure is mailed to email
    QString email;
    QString userName; // sUserName
    QString password; // sPassWord as the user typed it; empty when the key cannot open it
    bool status = false; // true = up
    qint16 success = 0;
    qint16 failure = 0;
    CompareRule compare; // compareMode, comparePattern, compareTrim
    // The alert policy, as the site editor sets it; the defaults alert on every
    // failed check and never on recovery.
    qint16 downAfter = 1; // consecutive failed checks before the site counts as down
    bool alertRecovery = false; // also alert when a down site is up again
    qint16 alertRepeat = 0; // minutes between repeated alerts while down; 0: every check
    // What the checks remember for the policy: the failed checks in a row, when
    // the first of them was made and when the last down alert went out (UTC;
    // invalid when none).
    qint16 failedChecks = 0;
    QDateTime failingSince;
    QDateTime lastAlert;
    CheckMeasures measures; // responseMs, httpStatus, certDays of the latest check
    QDate certWarned; // the local day the certificate's expiry was last alerted
    // trustedCert: the SHA-256 fingerprint ("AB:01:...") of the one server
    // certificate the user trusts for this site although no authority vouches
    // for it; empty: the system's authorities decide alone.
    QString trustedCert;
    // Words the user files the site under, comma-separated ("shop, eu"); empty
    // by default. The grid's filter looks at them as at the address.
    QString tags;
    // The request as the site needs it (its Request frame): shared by every
    // site at the defaults, which send the request as it always was, and
    // copied when one is changed, so that a site costs a pointer for it.
    QSharedDataPointer<SiteRequest> request = SiteRequest::defaults();
    // dependsOn: the site this one depends on (a load balancer, a network);
    // while it is down this site's down alerts are held. None: it depends on none.
    std::optional<qint16> dependsOn;
    // alertNewError: while down, a failure with another reason alerts again.
    bool alertNewError = false;
    // lastFailure: the reason of the last failed check; empty after a good one.
    QString lastFailure;

    bool bearer() const { return request->bearer(); }
    // Good checks in a row before a down site counts as up again; before that
    // it is recovering. goodChecks: those made so far while down.
    qint16 upAfter = 1;
    qint16 goodChecks = 0;
    // An up answer slower than slowAfterMs (0: never; at most
    // maxSlowAfterMs) makes the site slow; alertSlow: its alerts go out when
    // it turns slow and when it is fast again. slow: its latest up answer was
    // slow.
    static constexpr qint32 maxSlowAfterMs = 10 * 60 * 1000;
    qint32 slowAfterMs = 0;
    bool alertSlow = false;
    bool slow = false;
};

// One POST variable of a site.
struct PostVar
{
    qint16 id = 0; // idPostVars
    QString name; // pname
    QString value; // pvalue
};

} // namespace sentrel
