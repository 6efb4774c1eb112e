#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QWidget;

namespace sentrel {

// Asks the user for one value in a small dialog with the application's
// title: a whole number in a range, or a line of text. Nothing when the user
// cancelled. Tests answer in advance, as with the message boxes.
class ValueQuestion
{
public:
    static std::optional<int> number(
        QWidget *parent, const QString &label, int value, int lowest, int highest);
    static std::optional<QString> text(QWidget *parent, const QString &label, const QString &value);

    // Test seam: while testing is on no dialog shows; the next questions answer
    // these values in order (an invalid QVariant is a cancel), and the labels
    // asked are recorded.
    static void setTesting(bool on);
    static void setNextAnswers(const QVariantList &answers);
    static QStringList askedLabels();
};

} // namespace sentrel
