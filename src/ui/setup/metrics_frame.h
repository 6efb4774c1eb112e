#pragma once

#include "store/settings.h"

#include <QGroupBox>

class QLabel;
class QLineEdit;

namespace sentrel {

// The Setup dialog's Metrics frame: the address at which Prometheus reads the
// metrics (metricsListen) and the file they are written to after every pass
// (metricsFile); empty is off. A line under them says who can read what the
// address serves, and why an address is refused.
class MetricsFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit MetricsFrame(QWidget *parent = nullptr);

    void load(const Settings &settings);
    void store(Settings &settings) const;
    // Why the address cannot be saved; empty when it can (or is empty).
    QString addressError() const;

    // What serving at the address exposes, in a sentence.
    static QString exposureText(const QString &listenText);

private:
    QLineEdit *m_listen = nullptr;
    QLineEdit *m_file = nullptr;
    QLabel *m_exposure = nullptr;
};

} // namespace sentrel
