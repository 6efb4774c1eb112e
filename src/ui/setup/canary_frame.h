#pragma once

#include "store/settings.h"

#include <QGroupBox>

class QPlainTextEdit;

namespace sentrel {

// The Setup dialog's canary addresses (the setting canaryUrls), one a line:
// when checks fail at the network level, these are asked first, and if none
// answers this machine is offline and those checks are inconclusive. None at
// first: every failed check counts, as always.
class CanaryFrame : public QGroupBox
{
    Q_OBJECT
public:
    explicit CanaryFrame(QWidget *parent = nullptr);

    void load(const Settings &settings);
    // Whether every line is an http(s) address; else says which is not and
    // why.
    bool checkAddresses();
    void store(Settings &settings) const;

private:
    QPlainTextEdit *m_addresses;
};

} // namespace sentrel
