#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace sentrel {

// The file-open dialog of the program: one filter, a starting directory, and
// only a file that exists can be chosen. Tests answer in advance.
class FileDialog
{
public:
    // The full path of the chosen file; nothing when the user cancelled.
    static std::optional<QString> getOpenFileName(
        QWidget *parent, const QString &caption, const QString &directory, const QString &filter);

    // The full path of a file to write (it may not exist yet); nothing when
    // the user cancelled. The same test seam answers it.
    static std::optional<QString> getSaveFileName(
        QWidget *parent, const QString &caption, const QString &directory, const QString &filter);
    // What the last call asked for, so tests can see the filter and directory.
    struct Request
    {
        QString caption;
        QString directory;
        QString filter;
    };
    static Request lastRequest();

    // Test seam: while testing is on no dialog is shown; the next call answers
    // the prepared name (std::nullopt is a cancel), or cancels when none is
    // prepared. A prepared name of a file that does not exist is refused, as
    // the real dialog refuses it.
    static void setTesting(bool on);
    static void setNextFileName(std::optional<QString> fileName);
};

} // namespace sentrel
