#pragma once

#include "base/compare_rule.h"
#include "store/check_measures.h"

#include <QDateTime>
#include <QString>

namespace sentrel {

// One monitored site as the program holds it: a row of the sites table without
// its page texts. A database null reads as empty text, 0 or false.
struct Site
{
    qint16 id = 0; // idSite
    QString url;
    QString method; // as stored: "GET", "post", ...
    bool active = false;
    qint16 interval = 0; // tInterval: minutes between two checks
    QDateTime lastChecked; // UTC; invalid when the stored value is no date-time
    bool alertEmail = false; // a failure is mailed to email
    QString email;
    QString userName; // sUserName
    QString password; // sPassWord as the user typed it; empty when the key cannot open it
    bool status = false; // true = up
    qint16 success = 0;
    qint16 failure = 0;
    CompareRule compare; // compareMode, comparePattern, compareTrim
    CheckMeasures measures; // responseMs, httpStatus, certDays of the latest check
    QDate certWarned; // the local day the certificate's expiry was last alerted
};

// One POST variable of a site.
struct PostVar
{
    qint16 id = 0; // idPostVars
    QString name; // pname
    QString value; // pvalue
};

} // namespace sentrel
