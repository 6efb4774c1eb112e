// The transfer control on file: addresses, which the bundled help site and its
// advertisements are read through when there is no web server.
#include "engine/inet.h"

#include "engine_fixture.h"
#include "support/temp_program_dir.h"

#include <QFile>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

class InetFileTest : public ::testing::Test
{
protected:
    InetFileTest()
    {
        inet.setLocalFilesAllowed(true);
        QObject::connect(
            &inet, &Inet::StateChanged, &inet, [this](int state) { states.append(state); });
    }

    QString fileUrl(const QString &name) const
    {
        return QUrl::fromLocalFile(dir.file(name)).toString();
    }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Downloads url with OpenURL and answers whether it succeeded, the body in body.
    bool download(const QString &url)
    {
        int calls = 0;
        bool ok = false;
        EXPECT_TRUE(inet.OpenURL(url, [&](const QByteArray &bytes, bool success) {
            body = bytes;
            ok = success;
            ++calls;
        }));
        EXPECT_TRUE(waitUntil([&calls] { return calls > 0; }));
        processPendingEvents();
        EXPECT_EQ(calls, 1);
        return ok;
    }

    TempProgramDir dir;
    const TransferSession session = newTransferSession();
    Inet inet{session};
    QList<int> states;
    QByteArray body;
};

// A site whose address is a file is no web site: the checks refuse it.
TEST_F(InetFileTest, AControlNotAllowedLocalFilesRefusesThem)
{
    writeFile(u"page.htm"_s, "<p>local</p>");
    Inet siteControl(session);
    siteControl.setURL(fileUrl(u"page.htm"_s));

    EXPECT_FALSE(siteControl.Execute(u"GET"_s, {}, {}));
    EXPECT_EQ(siteControl.ResponseCode(), Inet::codeUnsupportedScheme);
    EXPECT_FALSE(siteControl.StillExecuting());
}

TEST_F(InetFileTest, AFileIsReadWithAllItsBytes)
{
    const QByteArray bytes("GIF89a\0\xff\r\n\x80 a picture", 21);
    writeFile(u"with blank.gif"_s, bytes);

    ASSERT_TRUE(download(fileUrl(u"with blank.gif"_s)));

    EXPECT_EQ(body, bytes);
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.constLast(), Inet::icResponseCompleted);
    EXPECT_FALSE(states.contains(Inet::icError));
    EXPECT_FALSE(inet.StillExecuting());
}

TEST_F(InetFileTest, AMissingFileEndsInError)
{
    EXPECT_FALSE(download(fileUrl(u"missing.txt"_s)));

    EXPECT_TRUE(body.isEmpty());
    EXPECT_EQ(states.count(Inet::icError), 1);
    EXPECT_FALSE(states.contains(Inet::icResponseCompleted));
    EXPECT_NE(inet.ResponseCode(), 0);
    EXPECT_FALSE(inet.ResponseInfo().isEmpty());
}

TEST_F(InetFileTest, OnlyGetReadsAFile)
{
    writeFile(u"page.htm"_s, "<p>here</p>");
    inet.setURL(fileUrl(u"page.htm"_s));

    EXPECT_FALSE(inet.Execute(u"POST"_s, "a=1", QString()));

    EXPECT_EQ(inet.ResponseCode(), Inet::codeUnsupportedScheme);
    processPendingEvents();
    EXPECT_TRUE(states.isEmpty());
}

} // namespace
} // namespace sentrel::test
