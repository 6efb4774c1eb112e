#pragma once

#include <QString>

#include <optional>

namespace sentrel {

// The program-wide settings, the one row of the control table, as the program
// holds them: read in one query, written in one place (m::settings and
// m::saveSettings). A database null, or no settings row at all, reads as empty
// text, false and no time-out.
struct Settings
{
    // The request time-out when none is set: what the checks have always waited.
    static constexpr int defaultTimeoutSeconds = 60;
    // A longer time-out (only an edited database holds one) is cut to a day.
    static constexpr int maxTimeoutSeconds = 24 * 60 * 60;

    QString senderEmail; // email: the sender of alert mails
    QString smtpServer; // smtp: "host", "host:port" or "[v6]:port"
    QString soundFile; // audio: the WAV file played as an alert
    std::optional<int> timeout; // timeout in seconds as stored; none when it holds no number
    QString programCommand; // program: the command line template of the program alert
    bool logChecks = false; // clogs
    bool periodicReports = false; // creports
    bool emailAlerts = false; // cemail
    bool soundAlerts = false; // caudio
    bool programAlerts = false; // cprogram
    bool closeToTray = false; // closeToTray: closing the window leaves Sentrel in the tray
    bool desktopNotify = false; // desktopNotify: a desktop notification when a site goes down
    // How alert mail reaches its server (empty text, as the rest, without a settings row).
    QString smtpSecurity; // smtpSecurity: "none" (or empty), "starttls" or "tls"
    QString smtpUserName; // smtpUserName: empty for no authentication
    QString smtpPassWord; // smtpPassWord: in the clear here, protected at rest
    QString smtpTrustedCert; // smtpTrustedCert: SHA-256 fingerprint of a trusted server certificate
    // certWarnDays: a certificate that expires within this many days raises
    // the alerts once a day; none (or 0) for no such alerts.
    std::optional<int> certWarnDays;
    // reportUptime: the report ends in a table of each address's uptime and
    // average response time of the day.
    bool reportUptime = false;
    // metricsListen: the address ("127.0.0.1:9469", "[::1]:9469") at which
    // GET /metrics is served while Sentrel runs; empty: no metrics server.
    QString metricsListen;
    // metricsFile: the file the same metrics are written to after every pass,
    // for a textfile collector; empty: none is written.
    QString metricsFile;
    // The proxy of checks, Load From Url, the certificate probe and the ad
    // panel (never of mail): empty for none, "system" for the environment's
    // https_proxy, http_proxy, all_proxy and no_proxy, or an address
    // "http://host:port", "https://host:port", "socks5h://host:port".
    QString proxy;
    QString proxyUserName;
    QString proxyPassWord; // in the clear here, protected at rest
    QString noProxy; // comma-separated hosts and domains that go direct
    // alertGroupSeconds: the down and recovery alerts that arise within this
    // many seconds of the first go out together; none or 0 sends each at once.
    std::optional<int> alertGroupSeconds;
    // canaryUrls: addresses, one a line, fetched before checks that failed at
    // the network level are recorded; when none answers, this machine is
    // offline and those checks are inconclusive. Empty: none are fetched.
    QString canaryUrls;

    // The time-out every request and mail conversation waits, in whole seconds:
    // a missing, zero or negative time-out means defaultTimeoutSeconds.
    int timeoutSeconds() const
    {
        if (!timeout || *timeout <= 0)
            return defaultTimeoutSeconds;
        return *timeout < maxTimeoutSeconds ? *timeout : maxTimeoutSeconds;
    }

    // The seconds alerts are grouped for: 0 (each at once) unless set above 0,
    // a day at the most.
    int groupSeconds() const
    {
        if (!alertGroupSeconds || *alertGroupSeconds <= 0)
            return 0;
        return *alertGroupSeconds < maxTimeoutSeconds ? *alertGroupSeconds : maxTimeoutSeconds;
    }
};

} // namespace sentrel
