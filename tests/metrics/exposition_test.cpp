// The metrics as text: every family with its HELP and TYPE lines, the probe
// exporter's names and Sentrel's own, both formats, escaped label values.
#include "metrics/exposition.h"
#include "metrics/label_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::metrics {
namespace {

// An https site up, a site down whose address needs escaping, and a new one.
std::shared_ptr<const MetricsSnapshot> threeSites()
{
    auto snapshot = std::make_shared<MetricsSnapshot>();
    SiteSample up;
    up.labels = R"(site="1",url="https://shop.example/")";
    up.condition = SiteCondition::Up;
    up.checked = true;
    up.lastCheckUp = true;
    up.responseMs = 1234;
    up.httpStatus = 200;
    up.certExpiry = 1900000000;
    up.lastCheckSeconds = 1773136830;
    up.checksUp = 3;
    SiteSample down;
    down.labels = "site=\"2\",url=\"" + escapedLabelValue(u"http://a.example/\"q\"\\\n"_s) + '"';
    down.condition = SiteCondition::Down;
    down.checked = true;
    down.lastCheckSeconds = 1773136831;
    down.checksDown = 2;
    SiteSample fresh;
    fresh.labels = R"(site="3",url="http://new.example/")";
    snapshot->sites = {up, down, fresh};
    snapshot->alerts[1] = {4, 1};
    snapshot->monitoring = true;
    snapshot->passMs = 50;
    return snapshot;
}

std::string stateLines(const char *labels, const char *current)
{
    std::string lines;
    for (const char *state :
        {"up", "failing", "down", "unchecked", "recovering", "slow", "maintenance", "unknown"})
        lines += std::string("sentrel_site_state{") + labels + ",state=\"" + state + "\"} "
            + (std::string(state) == current ? "1" : "0") + "\n";
    return lines;
}

const std::string expectedText = std::string()
    + "# HELP probe_success Whether the site's last check succeeded (1) or failed (0).\n"
      "# TYPE probe_success gauge\n"
      "probe_success{site=\"1\",url=\"https://shop.example/\"} 1\n"
      "probe_success{site=\"2\",url=\"http://a.example/\\\"q\\\"\\\\\\n\"} 0\n"
      "# HELP probe_duration_seconds How long the site's last check took, from its request to "
      "its answer's last byte.\n"
      "# TYPE probe_duration_seconds gauge\n"
      "probe_duration_seconds{site=\"1\",url=\"https://shop.example/\"} 1.234\n"
      "# HELP probe_http_status_code The status code of the last check's final answer; 0 when "
      "no answer came.\n"
      "# TYPE probe_http_status_code gauge\n"
      "probe_http_status_code{site=\"1\",url=\"https://shop.example/\"} 200\n"
      "probe_http_status_code{site=\"2\",url=\"http://a.example/\\\"q\\\"\\\\\\n\"} 0\n"
      "# HELP probe_ssl_earliest_cert_expiry When the certificate of the https site expires, "
      "in Unix seconds.\n"
      "# TYPE probe_ssl_earliest_cert_expiry gauge\n"
      "probe_ssl_earliest_cert_expiry{site=\"1\",url=\"https://shop.example/\"} 1900000000\n"
      "# HELP sentrel_site_state The state the site is in: 1 for its state, 0 for each of the "
      "others.\n"
      "# TYPE sentrel_site_state gauge\n"
    + stateLines("site=\"1\",url=\"https://shop.example/\"", "up")
    + stateLines("site=\"2\",url=\"http://a.example/\\\"q\\\"\\\\\\n\"", "down")
    + stateLines("site=\"3\",url=\"http://new.example/\"", "unchecked")
    + "# HELP sentrel_last_check_timestamp_seconds When the site was last checked, in Unix "
      "seconds.\n"
      "# TYPE sentrel_last_check_timestamp_seconds gauge\n"
      "sentrel_last_check_timestamp_seconds{site=\"1\",url=\"https://shop.example/\"} "
      "1773136830\n"
      "sentrel_last_check_timestamp_seconds{site=\"2\",url=\"http://a.example/\\\"q\\\"\\\\\\n\"} "
      "1773136831\n"
      "# HELP sentrel_checks_total The site's checks since Sentrel started, by result.\n"
      "# TYPE sentrel_checks_total counter\n"
      "sentrel_checks_total{site=\"1\",url=\"https://shop.example/\",result=\"up\"} 3\n"
      "sentrel_checks_total{site=\"1\",url=\"https://shop.example/\",result=\"down\"} 0\n"
      "sentrel_checks_total{site=\"2\",url=\"http://a.example/\\\"q\\\"\\\\\\n\",result=\"up\"} 0\n"
      "sentrel_checks_total{site=\"2\",url=\"http://a.example/\\\"q\\\"\\\\\\n\",result=\"down\"} "
      "2\n"
      "sentrel_checks_total{site=\"3\",url=\"http://new.example/\",result=\"up\"} 0\n"
      "sentrel_checks_total{site=\"3\",url=\"http://new.example/\",result=\"down\"} 0\n"
      "# HELP sentrel_alerts_total The alerts since Sentrel started, by channel and result.\n"
      "# TYPE sentrel_alerts_total counter\n"
      "sentrel_alerts_total{channel=\"mail\",result=\"sent\"} 0\n"
      "sentrel_alerts_total{channel=\"mail\",result=\"failed\"} 0\n"
      "sentrel_alerts_total{channel=\"sound\",result=\"sent\"} 4\n"
      "sentrel_alerts_total{channel=\"sound\",result=\"failed\"} 1\n"
      "sentrel_alerts_total{channel=\"program\",result=\"sent\"} 0\n"
      "sentrel_alerts_total{channel=\"program\",result=\"failed\"} 0\n"
      "sentrel_alerts_total{channel=\"desktop\",result=\"sent\"} 0\n"
      "sentrel_alerts_total{channel=\"desktop\",result=\"failed\"} 0\n"
      "# HELP sentrel_monitoring 1 while monitoring is on, 0 while it is off.\n"
      "# TYPE sentrel_monitoring gauge\n"
      "sentrel_monitoring 1\n"
      "# HELP sentrel_pass_duration_seconds How long the last check pass took.\n"
      "# TYPE sentrel_pass_duration_seconds gauge\n"
      "sentrel_pass_duration_seconds 0.050\n";

TEST(ExpositionTest, TheTextFormatHasEveryFamilyWithItsSamples)
{
    EXPECT_EQ(exposition(threeSites(), ExpositionFormat::Text).toStdString(), expectedText);
}

// OpenMetrics: the same samples; a counter's family is named without its
// "_total", and "# EOF" ends the text.
TEST(ExpositionTest, OpenMetricsNamesCounterFamiliesWithoutTotalAndEndsWithEof)
{
    std::string expected = expectedText;
    for (const char *family : {"sentrel_checks", "sentrel_alerts"}) {
        for (const char *line : {"# HELP ", "# TYPE "}) {
            const std::string from = std::string(line) + family + "_total ";
            expected.replace(expected.find(from), from.size(), std::string(line) + family + ' ');
        }
    }
    expected += "# EOF\n";
    EXPECT_EQ(exposition(threeSites(), ExpositionFormat::OpenMetrics).toStdString(), expected);
}

// A family no site has a sample of is left out whole; so is the pass's
// duration before a pass has ended.
TEST(ExpositionTest, AFamilyWithoutSamplesIsLeftOut)
{
    auto snapshot = std::make_shared<MetricsSnapshot>();
    SiteSample fresh;
    fresh.labels = R"(site="3",url="http://new.example/")";
    snapshot->sites = {fresh};
    const QByteArray text = exposition(snapshot, ExpositionFormat::Text);
    for (const char *family : {"probe_success", "probe_duration_seconds", "probe_http_status_code",
             "probe_ssl_earliest_cert_expiry", "sentrel_last_check_timestamp_seconds",
             "sentrel_pass_duration_seconds"})
        EXPECT_FALSE(text.contains(family)) << family;
    EXPECT_TRUE(text.contains("sentrel_site_state{site=\"3\""));
    EXPECT_TRUE(text.contains("\nsentrel_monitoring 0\n"));
}

// Written in small pieces, as to a slow socket, the text is the same.
TEST(ExpositionTest, WrittenPieceByPieceTheTextIsTheSame)
{
    for (const ExpositionFormat format : {ExpositionFormat::Text, ExpositionFormat::OpenMetrics}) {
        ExpositionWriter writer(threeSites(), format);
        QByteArray whole;
        int pieces = 0;
        for (bool more = true; more; ++pieces) {
            QByteArray piece;
            more = writer.writeSome(piece, 100);
            EXPECT_LT(piece.size(), 100 + 1000) << "a piece ends soon after its budget";
            whole += piece;
        }
        EXPECT_GT(pieces, 10);
        EXPECT_EQ(whole, exposition(threeSites(), format));
    }
}

TEST(ExpositionTest, TheAcceptHeaderChoosesTheFormat)
{
    const struct
    {
        const char *accept;
        ExpositionFormat format;
    } table[] = {
        // Prometheus 2.42 asks this way.
        {"application/openmetrics-text;version=1.0.0,application/openmetrics-text;version=0.0.1;"
         "q=0.75,text/plain;version=0.0.4;q=0.5,*/*;q=0.1",
            ExpositionFormat::OpenMetrics},
        {"application/openmetrics-text", ExpositionFormat::OpenMetrics},
        {"text/plain, Application/OpenMetrics-Text; q=0.2", ExpositionFormat::OpenMetrics},
        {"application/openmetrics-text;version=0.0.1", ExpositionFormat::Text},
        {"application/openmetrics-text;q=0", ExpositionFormat::Text},
        {"text/plain;version=0.0.4", ExpositionFormat::Text},
        {"*/*", ExpositionFormat::Text},
        {"", ExpositionFormat::Text},
    };
    for (const auto &row : table)
        EXPECT_EQ(formatForAccept(row.accept), row.format) << row.accept;
    EXPECT_EQ(contentTypeOf(ExpositionFormat::Text), "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_EQ(contentTypeOf(ExpositionFormat::OpenMetrics),
        "application/openmetrics-text; version=1.0.0; charset=utf-8");
}

TEST(LabelTextTest, AnAddressLosesItsUserNameAndPasswordAndNothingElse)
{
    const struct
    {
        QString url;
        QString shown;
    } table[] = {
        {u"https://admin:s3cret@shop.example/login?next=/a@b"_s,
            u"https://shop.example/login?next=/a@b"_s},
        {u"http://user@host:8080"_s, u"http://host:8080"_s},
        {u"http://a:b@c@host/"_s, u"http://host/"_s},
        {u"http://host/path@x"_s, u"http://host/path@x"_s},
        {u"http://host?q=@"_s, u"http://host?q=@"_s},
        {u"HTTPS://Shop.Example/ä"_s, u"HTTPS://Shop.Example/ä"_s},
        {u"not an address @ all"_s, u"not an address @ all"_s},
    };
    for (const auto &row : table)
        EXPECT_EQ(publicUrl(row.url), row.shown) << row.url.toStdString();
    EXPECT_EQ(escapedLabelValue(u"a\\b\"c\nd\te"_s), "a\\\\b\\\"c\\nd\te");
    EXPECT_EQ(escapedLabelValue(u"ä"_s), "\xc3\xa4");
}

} // namespace
} // namespace sentrel::metrics
