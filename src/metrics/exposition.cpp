// The metrics as text: one family after the other, each with its HELP and
// TYPE lines and then its samples, the families of sites in site order. The
// names are those of the common HTTP probe exporter, so that its dashboards
// and alert rules read Sentrel's sites, and Sentrel's own under sentrel_.
#include "metrics/exposition.h"

#include <QList>

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>

namespace sentrel::metrics {

namespace {

void appendNumber(QByteArray &out, qint64 value)
{
    // to_chars writes no terminating zero, so the length comes from the end it returns. The
    // longest qint64 takes 20 characters with its sign.
    char text[24];
    const auto end = std::to_chars(std::begin(text), std::end(text), value).ptr;
    out.append(text, end - text);
}

void appendMilliseconds(QByteArray &out, qint64 ms)
{
    // Seconds to the millisecond, without the locale or a float's rounding.
    if (ms < 0) {
        // The sign is written apart, since the whole seconds of -5 ms are 0 and would lose it; the
        // result is "-0.005".
        out += '-';
        ms = -ms;
    }
    appendNumber(out, ms / 1000);
    // Each digit is taken by itself to keep the leading zeros: 12045 ms gives "12", then ".045".
    const char fraction[] = {'.', char('0' + ms % 1000 / 100), char('0' + ms % 100 / 10),
        char('0' + ms % 10)};
    out.append(fraction, sizeof fraction);
}

// One sample line, prefix labels[more]} value, where prefix is the family's
// name and "{": written in place in one step, as a scrape writes tens of
// thousands of them.
void sample(QByteArray &out, const QByteArray &prefix, const QByteArray &labels, qint64 value,
    QByteArrayView more = {})
{
    const qsizetype start = out.size();
    // Grows out for the longest possible line and shrinks it at the end to what was written. The
    // 24 spare bytes cover "} ", up to 20 characters of value and the line feed, 23 in all. The
    // write pointer is taken only after this, as growing may move the buffer.
    out.resize(start + prefix.size() + labels.size() + more.size() + 24);
    char *at = out.data() + start;
    at = std::copy_n(prefix.constData(), prefix.size(), at);
    at = std::copy_n(labels.constData(), labels.size(), at);
    at = std::copy_n(more.data(), more.size(), at);
    *at++ = '}';
    *at++ = ' ';
    at = std::to_chars(at, at + 20, value).ptr;
    *at++ = '\n';
    out.resize(at - out.constData());
}

// The same with a value in milliseconds, written as seconds.
void sampleMilliseconds(QByteArray &out, const QByteArray &prefix, const QByteArray &labels, qint64 ms)
{
    out += prefix;
    out += labels;
    out += "} ";
    appendMilliseconds(out, ms);
    out += '\n';
}

// The state label of each state, in the order of the states' table.
const std::array<QByteArray, std::size(siteStates)> &stateLabels()
{
    // Built on the first call and kept. Each label begins with a comma because it follows the
    // site's own labels, which must not be empty; a word such as "Down" gives ,state="down".
    static const auto labels = [] {
        std::array<QByteArray, std::size(siteStates)> made;
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = ",state=\"" + QByteArray(siteStates[i].word).toLower() + '"';
        return made;
    }();
    return labels;
}

// One row of the table below. Either the two site functions are set or the two process functions,
// and the other pair is null; writeSome() tells them apart by siteSamples alone. A samples
// function may read an optional value without a test, so its "has" function must answer true only
// where that value is there.
struct Family
{
    const char *name; // as the text format names it: a counter's ends in "_total"
    const char *type;
    const char *help;
    // The samples of one site, and whether it has any; for a family of the
    // process (siteSamples null), the samples of the snapshot.
    void (*siteSamples)(QByteArray &out, const QByteArray &prefix, const SiteSample &site);
    bool (*siteHas)(const SiteSample &site);
    void (*processSamples)(QByteArray &out, const QByteArray &prefix, const MetricsSnapshot &snapshot);
    bool (*processHas)(const MetricsSnapshot &snapshot);
};

// Keeps out a site not yet checked, whose result, status and time would otherwise read as measured
// values.
bool isChecked(const SiteSample &site)
{
    return site.checked;
}

bool everySite(const SiteSample &)
{
    return true;
}

bool everySnapshot(const MetricsSnapshot &)
{
    return true;
}

// The order of the rows is the order of the text, and ExpositionWriter keeps its place as an index
// into them.
const Family families[] = {
    {"probe_success", "gauge", "Whether the site's last check succeeded (1) or failed (0).",
        [](QByteArray &out, const QByteArray &prefix, const SiteSample &site) {
            sample(out, prefix, site.labels, site.lastCheckUp ? 1 : 0);
        },
        isChecked, nullptr, nullptr},
    {"probe_duration_seconds", "gauge",
        "How long the site's last check took, from its request to its answer's last byte.",
        [](QByteArray &out, const QByteArray &prefix, const SiteSample &site) {
            sampleMilliseconds(out, prefix, site.labels, *site.responseMs);
        },
        [](const SiteSample &site) { return site.checked && site.responseMs.has_value(); },
        nullptr, nullptr},
    {"probe_http_status_code", "gauge",
        "The status code of the last check's final answer; 0 when no answer came.",
        [](QByteArray &out, const QByteArray &prefix, const SiteSample &site) {
            sample(out, prefix, site.labels, site.httpStatus);
        },
        isChecked, nullptr, nullptr},
    {"probe_ssl_earliest_cert_expiry", "gauge",
        "When the certificate of the https site expires, in Unix seconds.",
        [](QByteArray &out, const QByteArray &prefix, const SiteSample &site) {
            sample(out, prefix, site.labels, *site.certExpiry);
        },
        [](const SiteSample &site) { return site.certExpiry.has_value(); }, nullptr, nullptr},
    {"sentrel_site_state", "gauge",
        "The state the site is in: 1 for its state, 0 for each of the others.",
        [](QByteArray &out, const QByteArray &prefix, const SiteSample &site) {
            const auto &labels = stateLabels();
            // Every state gets a line, not just the present one, so that a state the site has left
            // reads 0 instead of vanishing. labels and siteStates share the index.
            for (size_t i = 0; i < labels.size(); ++i)
                sample(out, prefix, site.labels,
                    siteStates[i].condition == site.condition ? 1 : 0, labels[i].constData());
        },
        everySite, nullptr, nullptr},
    {"sentrel_last_check_timestamp_seconds", "gauge",
        "When the site was last checked, in Unix seconds.",
        [](QByteArray &out, const QByteArray &prefix, const SiteSample &site) {
            sample(out, prefix, site.labels, site.lastCheckSeconds);
        },
        isChecked, nullptr, nullptr},
    {"sentrel_checks_total", "counter", "The site's checks since Sentrel started, by result.",
        [](QByteArray &out, const QByteArray &prefix, const SiteSample &site) {
            sample(out, prefix, site.labels, static_cast<qint64>(site.checksUp), ",result=\"up\"");
            sample(out, prefix, site.labels, static_cast<qint64>(site.checksDown),
                ",result=\"down\"");
        },
        everySite, nullptr, nullptr},
    {"sentrel_alerts_total", "counter",
        "The alerts since Sentrel started, by channel and result.", nullptr, nullptr,
        [](QByteArray &out, const QByteArray &prefix, const MetricsSnapshot &snapshot) {
            for (size_t i = 0; i < alertChannelNames.size(); ++i) {
                // The label stops after "result=", and each sample adds its quoted value.
                const QByteArray channel
                    = QByteArray("channel=\"") + alertChannelNames[i] + "\",result=";
                sample(out, prefix, channel + "\"sent\"", static_cast<qint64>(snapshot.alerts[i].sent));
                sample(out, prefix, channel + "\"failed\"",
                    static_cast<qint64>(snapshot.alerts[i].failed));
            }
        },
        everySnapshot},
    {"sentrel_monitoring", "gauge", "1 while monitoring is on, 0 while it is off.", nullptr,
        nullptr,
        [](QByteArray &out, const QByteArray &prefix, const MetricsSnapshot &snapshot) {
            // The prefix ends in "{", which has to go: without labels the line is the bare name, a
            // space and the value.
            out += prefix.chopped(1); // no labels
            out += snapshot.monitoring ? " 1\n" : " 0\n";
        },
        everySnapshot},
    {"sentrel_pass_duration_seconds", "gauge", "How long the last check pass took.", nullptr,
        nullptr,
        [](QByteArray &out, const QByteArray &prefix, const MetricsSnapshot &snapshot) {
            out += prefix.chopped(1);
            out += ' ';
            appendMilliseconds(out, *snapshot.passMs);
            out += '\n';
        },
        [](const MetricsSnapshot &snapshot) { return snapshot.passMs.has_value(); }},
};

void appendHeader(QByteArray &out, const Family &family, ExpositionFormat format)
{
    // OpenMetrics names a counter's family without the "_total" of its samples.
    QByteArray name(family.name);
    // Only the header loses the suffix: sentrel_checks_total is announced as sentrel_checks, while
    // its samples keep the full name through their prefix.
    if (format == ExpositionFormat::OpenMetrics && name.endsWith("_total"))
        name.chop(6);
    out += "# HELP " + name + ' ' + family.help + '\n';
    out += "# TYPE " + name + ' ' + family.type + '\n';
}

} // namespace

QByteArray contentTypeOf(ExpositionFormat format)
{
    return format == ExpositionFormat::OpenMetrics
        ? QByteArrayLiteral("application/openmetrics-text; version=1.0.0; charset=utf-8")
        : QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8");
}

ExpositionFormat formatForAccept(QByteArrayView accept)
{
    for (const QByteArray &range : accept.toByteArray().split(',')) {
        const QList<QByteArray> parts = range.split(';');
        if (parts.constFirst().trimmed().toLower() != "application/openmetrics-text")
            continue;
        // One failing parameter drops the range, and the search goes on with the next. A q that is
        // not a number reads as 0 and so drops it too.
        bool wanted = true;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts[i].trimmed().toLower();
            if (parameter.startsWith("q="))
                wanted = wanted && parameter.mid(2).toDouble() > 0;
            else if (parameter.startsWith("version="))
                wanted = wanted && parameter.mid(8) == "1.0.0";
        }
        if (wanted)
            return ExpositionFormat::OpenMetrics;
    }
    return ExpositionFormat::Text;
}

ExpositionWriter::ExpositionWriter(
    std::shared_ptr<const MetricsSnapshot> snapshot, ExpositionFormat format)
    : m_snapshot(std::move(snapshot)), m_format(format)
{
}

// m_family, m_site and m_started keep the place between calls, so each call goes on where the last
// one stopped. The budget must be above 0: with 0 the loop does not run, and a caller waiting for
// false would wait for ever.
bool ExpositionWriter::writeSome(QByteArray &out, qsizetype budget)
{
    // Counted from what out already holds: with 100 bytes in it and a budget of 1000, writing
    // stops at 1100 or somewhat past it.
    const qsizetype limit = out.size() + budget;
    const std::vector<SiteSample> &sites = m_snapshot->sites;
    while (!m_done && out.size() < limit) {
        // When the limit was reached with the last family, the end is left to one more call, which
        // in the text format adds nothing and answers false.
        if (m_family == std::size(families)) {
            if (m_format == ExpositionFormat::OpenMetrics)
                out += "# EOF\n";
            m_done = true;
            break;
        }
        const Family &family = families[m_family];
        // A family of the process is written whole, whatever is left of the budget.
        if (!family.siteSamples) {
            if (family.processHas(*m_snapshot)) {
                appendHeader(out, family, m_format);
                family.processSamples(out, QByteArray(family.name) + '{', *m_snapshot);
            }
            ++m_family;
            continue;
        }
        if (!m_started) {
            // A family without a sample is left out whole.
            m_started = true;
            m_prefix = QByteArray(family.name) + '{';
            // The sites are searched before anything is written, as the header precedes the first
            // sample. With none to show, m_site goes to the end, so the loop below is skipped and
            // the family closes.
            if (std::any_of(sites.begin(), sites.end(), family.siteHas))
                appendHeader(out, family, m_format);
            else
                m_site = sites.size();
        }
        // The header alone may have reached the limit; then no site is written now, and m_started
        // keeps the next call from repeating the header.
        for (; m_site < sites.size() && out.size() < limit; ++m_site) {
            if (family.siteHas(sites[m_site]))
                family.siteSamples(out, m_prefix, sites[m_site]);
        }
        if (m_site == sites.size()) {
            ++m_family;
            m_site = 0;
            m_started = false;
        }
    }
    return !m_done;
}

QByteArray exposition(std::shared_ptr<const MetricsSnapshot> snapshot, ExpositionFormat format)
{
    ExpositionWriter writer(std::move(snapshot), format);
    QByteArray text;
    // The body is empty because writeSome() appends to text itself. The budget of 1 MiB is for one
    // round and does not cap the whole.
    while (writer.writeSome(text, 1 << 20)) {
    }
    return text;
}

} // namespace sentrel::metrics
