/*
 * Edits the canary addresses as plain text, one a line. load fills the box, checkAddresses has
 * CanaryProbe judge the text, and store writes the tidied lines back. store does no checking of
 * its own, so the caller runs checkAddresses first and stops when it returns false.
 */
#include "ui/setup/canary_frame.h"

#include "engine/canary_probe.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/text_box_size.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace sentrel {

CanaryFrame::CanaryFrame(QWidget *parent)
    : QGroupBox(QStringLiteral("Check these addresses before calling a site down"), parent),
      m_addresses(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("grpCanaries"));
    m_addresses->setObjectName(QStringLiteral("tCanaryUrls"));
    m_addresses->setAccessibleName(QStringLiteral("Canary addresses, one a line"));
    m_addresses->setPlaceholderText(QStringLiteral("https://www.example.org/ (one a line)"));
    m_addresses->setToolTip(
        QStringLiteral("When a check fails without reaching its site and none of these answers, "
                       "this computer is offline: the check counts for nothing, and the checks "
                       "resume when the network is back"));
    // Tab moves on to the next control instead of being typed into the addresses.
    m_addresses->setTabChangesFocus(true);
    m_addresses->setLineWrapMode(QPlainTextEdit::NoWrap);
    keepReadable(*m_addresses, 30, 2);
    // Pins the height to the minimum in force at this point, so it has to follow keepReadable.
    m_addresses->setMaximumHeight(m_addresses->minimumHeight());
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_addresses);
}

void CanaryFrame::load(const Settings &settings)
{
    m_addresses->setPlainText(settings.canaryUrls);
}

bool CanaryFrame::checkAddresses()
{
    const QString problem = CanaryProbe::lineProblemOf(m_addresses->toPlainText());
    if (problem.isEmpty())
        return true;
    MessageBox::information(this, QStringLiteral("The canary addresses cannot be used: ") + problem);
    // Takes the user back to the text once the message is closed.
    m_addresses->setFocus();
    return false;
}

void CanaryFrame::store(Settings &settings) const
{
    // One a line, as typed; blank lines and blanks around an address mean nothing.
    QStringList lines;
    for (const QString &line : m_addresses->toPlainText().split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    // No newline is left at the end, and a box holding only blanks is stored as an empty string.
    settings.canaryUrls = lines.join(QLatin1Char('\n'));
}

} // namespace sentrel
