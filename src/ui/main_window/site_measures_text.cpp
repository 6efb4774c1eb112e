/*
 * Fills a three-line tooltip from the record's last measures, with "none" in place of each value
 * that the check did not leave.
 */
#include "ui/main_window/site_measures_text.h"


namespace sentrel {

QString siteMeasuresToolTip(const Site &record)
{
    const CheckMeasures &last = record.measures;
    const QString none = QStringLiteral("none");
    QString certificate = none;
    // Only a negative count reads as expired; a certificate with 0 days left still "expires in 0
    // days".
    if (last.certDays)
        certificate = *last.certDays < 0 ? QStringLiteral("expired")
                                         : QStringLiteral("expires in %1 days").arg(*last.certDays);
    return QStringLiteral("Last status code: %1\nResponse time: %2\nCertificate: %3")
        .arg(last.httpStatus ? QString::number(*last.httpStatus) : none,
            last.responseMs ? QStringLiteral("%1 ms").arg(*last.responseMs) : none, certificate);
}

} // namespace sentrel
