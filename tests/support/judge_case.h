#pragma once

#include "base/compare_rule.h"

#include <QString>

#include <ostream>

namespace sentrel::test {

// One case of judging a page: the rule, the reference text and the page with
// the status of its answer, and the verdict expected.
struct JudgeCase
{
    const char *name;
    CompareRule rule;
    QString reference;
    QString page;
    int httpStatus;
    bool up;
    QString reason;
};

inline void PrintTo(const JudgeCase &c, std::ostream *os)
{
    *os << c.name;
}

} // namespace sentrel::test
