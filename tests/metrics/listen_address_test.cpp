// The metricsListen setting as an address: every interface only when written
// so, and a clear reason for what is no address.
#include "metrics/listen_address.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::metrics {
namespace {

TEST(ListenAddressTest, ReadsTheAddressesItIsWrittenAs)
{
    const struct
    {
        QString text;
        QString host; // empty: refused
        quint16 port;
        bool allInterfaces;
    } table[] = {
        {u"127.0.0.1:9469"_s, u"127.0.0.1"_s, 9469, false},
        {u" [::1]:9469 "_s, u"::1"_s, 9469, false},
        {u"localhost:9469"_s, u"127.0.0.1"_s, 9469, false},
        {u"0.0.0.0:9469"_s, u"0.0.0.0"_s, 9469, true},
        {u"[::]:9469"_s, u"::"_s, 9469, true},
        {u"192.0.2.7:1"_s, u"192.0.2.7"_s, 1, false},
        {u"127.0.0.1:0"_s, u"127.0.0.1"_s, 0, false},
        {u":9469"_s, {}, 0, false},
        {u"9469"_s, {}, 0, false},
        {u"127.0.0.1"_s, {}, 0, false},
        {u"::1:9469"_s, {}, 0, false},
        {u"127.0.0.1:65536"_s, {}, 0, false},
        {u"127.0.0.1:+80"_s, {}, 0, false},
        {u"127.0.0.1:"_s, {}, 0, false},
        {u"metrics.example:9469"_s, {}, 0, false},
        {u"[fe80::1%eth0]:9469"_s, {}, 0, false},
    };
    for (const auto &row : table) {
        const ListenAddress address = parseListenAddress(row.text);
        if (row.host.isEmpty()) {
            EXPECT_FALSE(address.isValid()) << row.text.toStdString();
            EXPECT_TRUE(address.error.contains(row.text)) << address.error.toStdString();
            continue;
        }
        ASSERT_TRUE(address.isValid()) << row.text.toStdString() << ": "
                                       << address.error.toStdString();
        EXPECT_EQ(address.host.toString(), row.host) << row.text.toStdString();
        EXPECT_EQ(address.port, row.port) << row.text.toStdString();
        EXPECT_EQ(address.allInterfaces(), row.allInterfaces) << row.text.toStdString();
    }
    EXPECT_TRUE(parseListenAddress(u":9469"_s).error.contains(u"0.0.0.0:9469"_s))
        << "says how every interface is written";
    EXPECT_EQ(hostAndPort(QHostAddress(u"::1"_s), 80), u"[::1]:80"_s);
    EXPECT_EQ(hostAndPort(QHostAddress(u"127.0.0.1"_s), 80), u"127.0.0.1:80"_s);
}

} // namespace
} // namespace sentrel::metrics
