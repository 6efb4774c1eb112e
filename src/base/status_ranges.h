#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace sentrel {

// The HTTP statuses a site expects, as its expectStatus column writes them:
// single codes and ranges, comma-separated ("200-299,301"). Empty expects
// nothing in particular: any whole answer is the page.
class StatusRanges
{
public:
    // The ranges of the text; error says why a text cannot be read (none are
    // then expected: a check of such a site fails with that reason).
    static StatusRanges parse(const QString &text);

    bool isEmpty() const { return m_ranges.isEmpty() && !m_error; }
    const std::optional<QString> &error() const { return m_error; }
    // True when the status is one of the ranges, or none are given.
    bool expects(int status) const;

    // "HTTP status 503 is not expected"
    static QString unexpectedText(int status);

private:
    struct Range
    {
        int from = 0;
        int to = 0;
    };
    QList<Range> m_ranges;
    std::optional<QString> m_error;
};

} // namespace sentrel
