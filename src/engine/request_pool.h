#pragma once

#include "store/check_result.h"
#include "store/site_record.h"

#include <QPointer>
#include <QString>

namespace sentrel {

class Inet;

// One site of a check pass and the result taken over from the slot that fetched it.
struct PassEntry
{
    Site site;
    CheckResult result;
};

// One of the pass's request slots: its transfer control, the last state it
// reported (0 when idle), whether its request has ended with a result not yet
// taken, the entry of the pass it fetches and that result.
struct RequestSlot
{
    QPointer<Inet> inet;
    int state = 0;
    bool done = false;
    int entry = 0;
    CheckResult result;
};

} // namespace sentrel
