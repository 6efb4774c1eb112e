// The certificate warning of a check pass: an up site whose certificate runs
// out within the set number of days raises the alerts once a local day.
#include "engine/check_engine.h"

#include "base/clock.h"
#include "store/store.h"

#include <QPointer>

namespace sentrel {

void CheckEngine::warnOfCertificate(const Site &site, const CheckMeasures &measures)
{
    // Plain http answers have no certificate: no settings are read for them.
    if (!m_sendCertificateWarning || isMuted() || !measures.certDays
        || !certificateExpiresSoon(measures, m_store.settings().certWarnDays))
        return;
    const QDate today = m_store.clock().nowUtc().toLocalTime().date();
    if (site.certWarned == today)
        return;
    // Noted in the result's commit, before the alerts go out: a crash while
    // they do cannot raise them twice.
    m_store.setCertWarned(site.id, today);
    commitBatch();
    m_alertPending = true;
    const QPointer<CheckEngine> self(this);
    m_sendCertificateWarning(site.id, *measures.certDays, [self] {
        if (!self || !self->m_alertPending)
            return;
        self->guardPass([&] {
            self->m_alertPending = false;
            self->pumpSoon();
        });
    });
}

} // namespace sentrel
