#pragma once

#include "store/check_measures.h"
#include "store/site_record.h"

#include <QPointer>
#include <QString>

namespace sentrel {

class Inet;

// What a request gave a check: the page, or the failure text ("11:" and the
// control's text, or "ERROR") with the failure's code and description.
struct FetchResult
{
    QString content;
    qint32 errCode = 0;
    QString errDescription;
    int httpStatus = 0; // the answer's final status; 0 when none came
    CheckMeasures measures;
};

// One site of a check pass and the result taken over from the slot that fetched it.
struct PassEntry
{
    Site site;
    FetchResult result;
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
    FetchResult result;
};

} // namespace sentrel
