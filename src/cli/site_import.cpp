// An import's plan: each entry of the file added, skipped or passed over, and
// the one transaction that adds the new sites.
#include "cli/site_import.h"

#include "base/http_url.h"
#include "store/sqlite_connection.h"
#include "store/store.h"

#include <QSet>

namespace sentrel::cli {

namespace {

// The request as the entry gives it; the entry's silence keeps the default.
SiteRequest requestOf(const ImportRow &row)
{
    // Each fallback is the value the new SiteRequest already holds, so the defaults are kept in
    // that type alone and a change there reaches imports too.
    SiteRequest request;
    request.authKind = row.authKind.value_or(request.authKind);
    request.clientCert = row.clientCert.value_or(request.clientCert);
    request.timeoutSeconds = row.timeoutSeconds.value_or(request.timeoutSeconds);
    request.followRedirects = row.followRedirects.value_or(request.followRedirects);
    request.expectStatus = row.expectStatus.value_or(request.expectStatus);
    request.useProxy = row.useProxy.value_or(request.useProxy);
    return request;
}

// A site as the editor saves a new one: GET, active, every 10 minutes, the
// default alert policy, an exact compare and the request as it always was,
// unless the entry says otherwise.
Site newSiteOf(const ImportRow &row, const QString &url)
{
    Site site;
    site.url = url;
    site.method = row.method.value_or(QStringLiteral("get"));
    site.active = row.active.value_or(true);
    site.interval = row.interval.value_or(10);
    site.tags = row.tags.value_or(QString());
    site.compare.mode = row.compareMode.value_or(CompareMode::Exact);
    site.compare.pattern = row.comparePattern.value_or(QString());
    site.compare.trim = row.compareTrim.value_or(false);
    site.downAfter = row.downAfter.value_or(1);
    site.alertRecovery = row.alertRecovery.value_or(false);
    site.alertRepeat = row.alertRepeat.value_or(0);
    site.upAfter = row.upAfter.value_or(1);
    site.slowAfterMs = row.slowAfterMs.value_or(0);
    site.alertSlow = row.alertSlow.value_or(false);
    // A request is allocated only when it differs from the default. An entry that spells out the
    // default values is therefore treated like one that gives none, and site.request stays as Site
    // sets it up.
    if (SiteRequest request = requestOf(row); !request.isDefault())
        site.request = new SiteRequest(std::move(request));
    site.trustedCert = row.trustedCert.value_or(QString());
    return site;
}

QString duplicateKey(const QString &url, const QString &method)
{
    // The method is compared without regard to case, the address exactly as written: "GET" and
    // "get" with one address clash, while two spellings of the address count as two sites.
    return method.toLower() + QLatin1Char(' ') + url;
}

} // namespace

int ImportPlan::added() const
{
    int count = 0;
    for (const ImportStep &step : steps)
        count += step.kind == ImportStep::Kind::Add ? 1 : 0;
    return count;
}

int ImportPlan::skipped() const
{
    // Whatever is not added counts as skipped, broken entries included: five steps of which three
    // are added give 2.
    return static_cast<int>(steps.size()) - added();
}

QString ImportPlan::summary() const
{
    return QStringLiteral("%1 added, %2 skipped").arg(added()).arg(skipped());
}

QStringList ImportPlan::lines() const
{
    QStringList out;
    out.reserve(steps.size() + 1);
    for (const ImportStep &step : steps) {
        switch (step.kind) {
        case ImportStep::Kind::Add:
            out.append(QStringLiteral("ADD ") + step.url);
            break;
        case ImportStep::Kind::Skip:
            out.append(QStringLiteral("SKIP ") + step.url + QStringLiteral(": ") + step.reason);
            break;
        case ImportStep::Kind::Bad:
            out.append(QStringLiteral("BAD %1: ").arg(step.line) + step.reason);
            break;
        }
    }
    out.append(summary());
    return out;
}

// Decides on every entry without writing to the store. Each row gives exactly one step, in the
// file's order, and the first test that applies settles it: broken, marked to skip, bad address,
// duplicate, no id left.
ImportPlan planImport(const ImportRows &rows, m &store)
{
    ImportPlan plan;
    plan.error = rows.error;
    plan.notes = rows.notes;
    if (!rows.error.isEmpty())
        return plan;
    // Starts with the store's sites and grows with each entry accepted below, so the second of two
    // equal entries in one file is skipped as well.
    QSet<QString> present;
    int highestId = 0;
    for (const Site &site : store.sites()) {
        present.insert(duplicateKey(site.url, site.method));
        highestId = std::max<int>(highestId, site.id);
    }
    // Counts only the ids above the highest in use, not gaps below it: when the highest is maxId -
    // 2, two more sites fit, however many lower ids are vacant.
    int freeIds = m::maxId - highestId;
    plan.steps.reserve(rows.rows.size());
    for (const ImportRow &row : rows.rows) {
        // The kind starts as Add, so the branch that accepts an entry has no need to set it.
        ImportStep step;
        step.line = row.line;
        step.url = row.url.trimmed();
        if (!row.bad.isEmpty()) {
            step.kind = ImportStep::Kind::Bad;
            step.reason = row.bad;
        } else if (!row.skip.isEmpty()) {
            step.kind = ImportStep::Kind::Skip;
            step.reason = row.skip;
        } else if (const QString problem = httpUrlProblem(step.url); !problem.isEmpty()) {
            step.kind = ImportStep::Kind::Skip;
            step.reason = problem;
        } else {
            // The site is built before the duplicate test because that test needs the final
            // method: an entry without one is compared as "get".
            step.site = newSiteOf(row, step.url);
            const QString key = duplicateKey(step.url, step.site.method);
            if (present.contains(key)) {
                step.kind = ImportStep::Kind::Skip;
                step.reason = QStringLiteral("already in the list with the same method");
            } else if (freeIds <= 0) {
                step.kind = ImportStep::Kind::Skip;
                step.reason = QStringLiteral("beyond the store's limit");
            } else {
                present.insert(key);
                --freeIds;
                step.postVars = row.postVars;
            }
        }
        plan.steps.append(std::move(step));
    }
    return plan;
}

ImportPlan planImportFile(const QString &path, m &store)
{
    return planImport(readImportFile(path), store);
}

QList<qint16> applyImport(const ImportPlan &plan, m &store)
{
    QList<qint16> ids;
    SqliteTransaction transaction(store.connection());
    for (const ImportStep &step : plan.steps) {
        if (step.kind != ImportStep::Kind::Add)
            continue;
        // A copy, since the plan is const and the id is known only once addSite has made the row.
        // The calls below all need that id, so addSite has to come first.
        Site site = step.site;
        site.id = store.addSite();
        store.saveSite(site);
        if (!site.trustedCert.isEmpty())
            store.setTrustedCert(site.id, site.trustedCert);
        for (const PostVar &var : step.postVars)
            store.addPostVars(site.id, var.name, var.value);
        ids.append(site.id);
    }
    // An exception in the loop leaves before this line, so nothing is committed and no ids are
    // returned.
    transaction.commit();
    return ids;
}

} // namespace sentrel::cli
