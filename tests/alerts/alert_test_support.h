#pragma once

#include "support/store_fixture.h"
#include "support/wait.h"

#include <QByteArray>
#include <QTest>

#include <ostream>
#include <string>

// Readable failure messages for bytes on the wire: one line, line ends shown.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    std::string shown;
    for (const char c : bytes) {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else
            shown += c;
    }
    *os << '"' << shown << '"';
}

namespace sentrel::test {

} // namespace sentrel::test
