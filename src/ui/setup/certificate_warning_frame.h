#pragma once

#include <QGroupBox>

#include <optional>

class QCheckBox;
class QSpinBox;

namespace sentrel {

// The Setup dialog's certificate warning: whether an https site whose
// certificate expires within a number of days raises the alerts (once a day),
// and that number, 14 at first.
class CertificateWarningFrame : public QGroupBox
{
    Q_OBJECT
public:
    static constexpr int defaultDays = 14;
    static constexpr int maxDays = 365;

    explicit CertificateWarningFrame(QWidget *parent = nullptr);

    // The setting as stored: none (or 0) for no warnings.
    void load(const std::optional<int> &warnDays);
    std::optional<int> warnDays() const;

private:
    QCheckBox *m_enabled;
    QSpinBox *m_days;
};

} // namespace sentrel
