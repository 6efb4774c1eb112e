/*
 * Edits the proxy settings and tries them out with one real GET request. load and save copy four
 * fields to and from Settings, while the test address stays in the frame. test builds a
 * ProxyConfig from the typed text, starts the transfer and returns; the state changes of m_inet
 * later lead to showOutcome, which reports through the tested signal. The two share m_started and
 * m_through, so both must be set before the request starts.
 */
#include "ui/setup/proxy_frame.h"

#include "engine/inet.h"
#include "engine/proxy_config.h"
#include "store/settings.h"
#include "ui/widgets/buddy_label.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/message_box.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace sentrel {

namespace {

// The test waits no longer than this for its answer.
constexpr int testTimeoutSeconds = 20;

} // namespace

ProxyFrame::ProxyFrame(QWidget *parent)
    : QGroupBox(QStringLiteral("Proxy"), parent),
      m_proxy(new QLineEdit),
      m_userName(new QLineEdit),
      m_password(new QLineEdit),
      m_noProxy(new QLineEdit),
      m_testUrl(new QLineEdit(QStringLiteral("https://"))),
      m_test(new QPushButton(QStringLiteral("Test")))
{
    m_proxy->setPlaceholderText(QStringLiteral("none; system; http://proxy:3128; socks5h://proxy:1080"));
    m_proxy->setToolTip(QStringLiteral(
        "Empty: no proxy. system: the environment's https_proxy, http_proxy, all_proxy and "
        "no_proxy. Or an address http://host:port, https://host:port or socks5h://host:port. "
        "Mail never goes through it."));
    m_password->setEchoMode(QLineEdit::Password);
    m_noProxy->setPlaceholderText(QStringLiteral("intranet.example.org, .corp, 10.0.0.5"));
    m_noProxy->setToolTip(QStringLiteral("Hosts and domains, comma-separated, that go direct"));
    m_testUrl->setToolTip(QStringLiteral("An address that Test fetches through the proxy typed above"));

    auto *grid = new QGridLayout(this);
    // Puts a label tied to its box into the grid; the box itself is added separately because the
    // boxes span different numbers of columns.
    const auto addLabel = [grid](const QString &text, int row, int column, QWidget *box) {
        grid->addWidget(buddyLabel(text, box), row, column);
    };
    addLabel(QStringLiteral("Proxy"), 0, 0, m_proxy);
    grid->addWidget(m_proxy, 0, 1, 1, 3);
    addLabel(QStringLiteral("User name"), 1, 0, m_userName);
    grid->addWidget(m_userName, 1, 1);
    addLabel(QStringLiteral("Password"), 1, 2, m_password);
    grid->addWidget(m_password, 1, 3);
    addLabel(QStringLiteral("No proxy for"), 2, 0, m_noProxy);
    grid->addWidget(m_noProxy, 2, 1, 1, 3);
    addLabel(QStringLiteral("Test address"), 3, 0, m_testUrl);
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(m_testUrl, 1);
    testRow->addWidget(m_test);
    grid->addLayout(testRow, 3, 1, 1, 3);
    // Columns 1 and 3 hold the boxes and share the spare width equally, so the user name and the
    // password stay the same size while the labels keep theirs.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    nameControls({{this, "fraProxy"}, {m_proxy, "tProxy"}, {m_userName, "tProxyUserName"},
        {m_password, "tProxyPassWord"}, {m_noProxy, "tNoProxy"}, {m_testUrl, "tProxyTestUrl"},
        {m_test, "btnProxyTest"}});
    connect(m_test, &QPushButton::clicked, this, &ProxyFrame::test);
}

// Defined here because the header only declares Inet, and the unique_ptr needs the complete type
// to delete it.
ProxyFrame::~ProxyFrame() = default;

void ProxyFrame::load(const Settings &settings)
{
    m_proxy->setText(settings.proxy);
    m_userName->setText(settings.proxyUserName);
    m_password->setText(settings.proxyPassWord);
    m_noProxy->setText(settings.noProxy);
}

void ProxyFrame::save(Settings &settings) const
{
    // The proxy and the exception list lose blanks at their ends; the login is kept exactly as
    // typed, as a blank may belong to a password.
    settings.proxy = m_proxy->text().trimmed();
    settings.proxyUserName = m_userName->text();
    settings.proxyPassWord = m_password->text();
    settings.noProxy = m_noProxy->text().trimmed();
}

bool ProxyFrame::checkProxy()
{
    // An empty optional means that the setting is usable; otherwise it holds the reason shown to
    // the user.
    const std::optional<QString> error = ProxyConfig::settingError(m_proxy->text());
    if (!error)
        return true;
    MessageBox::information(this, QStringLiteral("The proxy cannot be used: ") + *error);
    m_proxy->setFocus();
    return false;
}

void ProxyFrame::test()
{
    const QString proxyText = m_proxy->text().trimmed();
    // A refused setting ends the test before any transfer: tested is emitted with failed set,
    // without a testing signal before it, and the button stays enabled.
    if (const std::optional<QString> error = ProxyConfig::settingError(proxyText)) {
        Q_EMIT tested(QStringLiteral("The proxy cannot be used: ") + *error, true);
        return;
    }
    const ProxyConfig proxy = ProxyConfig::fromValues(
        proxyText, m_userName->text(), m_password->text(), m_noProxy->text());
    const QString url = m_testUrl->text().trimmed();
    // The route only supplies the wording for m_through; the transfer gets the whole configuration
    // through setProxy.
    const ProxyRoute route = proxy.routeFor(QUrl(url));
    // The transfer and its connection are made together and once. Connecting again on each test
    // would report one outcome several times. The handler passes on just the two final states,
    // error and completed response.
    if (!m_inet) {
        m_inet = std::make_unique<Inet>(newTransferSession());
        connect(m_inet.get(), &Inet::StateChanged, this, [this](int state) {
            if (state == Inet::icError || state == Inet::icResponseCompleted)
                showOutcome(state == Inet::icResponseCompleted);
        });
    }
    m_inet->setRequestTimeout(testTimeoutSeconds);
    m_inet->setProxy(proxy);
    m_inet->setURL(url);
    m_through = route.isDirect()
        ? QStringLiteral("directly (no proxy for this address)")
        : QStringLiteral("through ") + route.shownAddress();
    Q_EMIT testing(QStringLiteral("Fetching %1 %2 ...").arg(url, m_through));
    // Started after the testing signal, so that the time its directly connected slots take is not
    // counted as part of the answer.
    m_started.start();
    if (!m_inet->Execute(QStringLiteral("GET"), {}, {}))
        showOutcome(false);
    // Blocks a second test while this one runs; showOutcome enables the button again. Asking
    // StillExecuting, rather than always disabling, keeps the button usable when the request has
    // already ended or never started.
    m_test->setEnabled(!m_inet->StillExecuting());
}

void ProxyFrame::showOutcome(bool ok)
{
    m_test->setEnabled(true);
    // Taken from the transfer, not from the box, which the user may have edited since the test
    // began.
    const QString url = m_inet->URL();
    // A completed response counts as success whatever its status: a completed answer with status
    // 404 is reported as such, with failed false. Without a status the text shows 0.
    if (ok)
        Q_EMIT tested(QStringLiteral("%1 answered with HTTP status %2 in %3 ms, %4.")
                          .arg(url)
                          .arg(m_inet->HttpStatus().value_or(0))
                          .arg(m_started.elapsed())
                          .arg(m_through),
            false);
    else
        Q_EMIT tested(QStringLiteral("%1 could not be fetched %2: %3")
                          .arg(url, m_through, m_inet->ResponseInfo()),
            true);
}

} // namespace sentrel
