#pragma once

#include <QElapsedTimer>
#include <QGroupBox>

#include <memory>

class QLineEdit;
class QPushButton;

namespace sentrel {

class Inet;
struct Settings;

// The Setup dialog's proxy: the proxy of checks, Load From Url, the
// certificate probe and the ad panel (never of mail), its login and the hosts
// that go direct. Test fetches one address through what is typed, saved or
// not, and says what happened through its signals. Its controls are named
// tProxy, tProxyUserName, tProxyPassWord, tNoProxy, tProxyTestUrl and btnProxyTest.
class ProxyFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit ProxyFrame(QWidget *parent = nullptr);
    ~ProxyFrame() override;

    void load(const Settings &settings);
    // Writes the four settings into settings.
    void save(Settings &settings) const;
    // True when the proxy typed can be saved; otherwise says why in a message
    // box and puts the focus on it.
    bool checkProxy();

Q_SIGNALS:
    // What the test waits for.
    void testing(const QString &text);
    // How the test went; failed when nothing whole came.
    void tested(const QString &text, bool failed);

private:
    void test();
    void showOutcome(bool ok);

    QLineEdit *m_proxy;
    QLineEdit *m_userName;
    QLineEdit *m_password;
    QLineEdit *m_noProxy;
    QLineEdit *m_testUrl;
    QPushButton *m_test;
    std::unique_ptr<Inet> m_inet; // the test's own transfer, made for the first test
    QElapsedTimer m_started;
    QString m_through; // how the test goes: "through http://proxy:3128" or directly
};

} // namespace sentrel
