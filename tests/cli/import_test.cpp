// Importing site lists and exporting the sites: each format with its broken
// rows and duplicates, files of no such format and too large, the one
// transaction, and the export that imports back into the same sites without
// a secret.
#include "cli/site_export.h"
#include "cli/site_import.h"
#include "store/store_error.h"
#include "support/store_fixture.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Gives each import test a store of its own from StoreTest, plus helpers to write a list, plan its
// import and turn the resulting sites into comparable text.
class ImportTest : public StoreTest
{
protected:
    // A file of the test's program directory with this content.
    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = dir.file(name);
        // Closed by its destructor when the function returns, so the content is flushed before the
        // importer opens the path.
        QFile out(path);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning QString cannot do.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }

    // The first of two steps: a plan only says what would happen, and applyImport carries it out.
    // The name matters as well as the content, because its suffix picks the format: the same text
    // is held to a different size limit as .yaml than as .txt.
    cli::ImportPlan plan(const QString &name, const QByteArray &content)
    {
        return cli::planImportFile(file(name, content), *store);
    }

    // The sites as an export compares them: every field an export holds.
    QStringList siteTexts() { return siteTexts(*store); }
    // Static and given its source, so that the round trip can read the second set of sites with
    // the same code. The password, the headers and the certificate's passphrase are not in the
    // text, so a round trip that drops them still compares equal. The order of the sites does
    // count.
    static QStringList siteTexts(m &from)
    {
        QStringList texts;
        for (const Site &site : from.sites()) {
            QStringList vars;
            // Names and values are joined unescaped, so a value "b&c" looks like two variables.
            // That is enough for comparing, but the text cannot be parsed back.
            for (const PostVar &var : from.postVars(site.id))
                vars << var.name + u'=' + var.value;
            // The order of the fields is the order in the expected strings of
            // ImportedSitesTakeTheFilesFieldsAndANewSitesDefaults; a field added or moved here
            // changes those strings too. Booleans appear as 0 or 1. The method is lowered, so a
            // difference in its letter case does not show up in this text.
            texts << QStringList{site.url, site.method.toLower(), QString::number(site.active),
                QString::number(site.interval), compareModeName(site.compare.mode),
                site.compare.pattern, QString::number(site.compare.trim),
                QString::number(site.downAfter), QString::number(site.alertRecovery),
                QString::number(site.alertRepeat), site.tags, vars.join(u'&'),
                site.bearer() ? u"bearer"_s : u"basic"_s, site.request->clientCert,
                QString::number(site.request->timeoutSeconds),
                QString::number(site.request->followRedirects), site.request->expectStatus,
                QString::number(site.request->useProxy), site.trustedCert,
                QString::number(site.upAfter), QString::number(site.slowAfterMs),
                QString::number(site.alertSlow)}
                         .join(u'|');
        }
        return texts;
    }
};

// A file of one format with everything its import must report. The lines are compared as a whole
// and in order, so an entry that silently vanishes fails the case just as a wrong reason does.
struct FormatCase
{
    const char *name;
    // The suffix selects the reader; both .yaml and .yml are covered.
    const char *fileName;
    QByteArray content;
    QStringList lines; // what the import prints, the count last
    // One note for each column or key that the import does not use, in the order in which the file
    // first names them.
    QStringList notes;
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one that ImportTest already inherits.
class ImportFormatTest : public ImportTest, public ::testing::WithParamInterface<FormatCase>
{
};

// Every entry is added, skipped or named as broken; duplicates of the list
// and of the file itself are skipped.
TEST_P(ImportFormatTest, EachEntryIsAddedSkippedOrNamedBroken)
{
    const FormatCase &c = GetParam();
    const qint16 existing = store->addSite();
    changeSite(*store, existing, [](Site &site) { site.url = u"https://have.example/"_s; });

    const cli::ImportPlan planned = plan(QString::fromLatin1(c.fileName), c.content);

    EXPECT_TRUE(planned.error.isEmpty()) << planned.error.toStdString();
    // The last line counts broken entries as skipped: the Csv case has three BAD and one SKIP and
    // ends in "4 added, 4 skipped".
    EXPECT_EQ(planned.lines(), c.lines);
    EXPECT_EQ(planned.notes, c.notes);
    EXPECT_EQ(store->sites().size(), 1) << "planning adds nothing";

    const QList<qint16> added = cli::applyImport(planned, *store);
    // applyImport returns the ids of the new sites. Their number has to match what the plan
    // promised, and the site that was there before stays.
    EXPECT_EQ(added.size(), planned.added());
    EXPECT_EQ(store->sites().size(), 1 + planned.added());
}

INSTANTIATE_TEST_SUITE_P(Formats, ImportFormatTest,
    ::testing::Values(
        FormatCase{"PlainList", "sites.txt",
            "# my sites\nhttps://a.example/\n\n  http://b.example/x  \nftp://c.example/\n"
            "no address\nhttps://a.example/\nhttps://have.example/\n",
            {u"ADD https://a.example/"_s, u"ADD http://b.example/x"_s,
                u"SKIP ftp://c.example/: not http or https"_s,
                u"SKIP no address: not a valid URL"_s,
                u"SKIP https://a.example/: already in the list with the same method"_s,
                u"SKIP https://have.example/: already in the list with the same method"_s,
                u"2 added, 4 skipped"_s},
            {}},
        FormatCase{"Csv", "sites.csv",
            "URL,Method,Interval,Active,Tags,Owner\r\n"
            "https://a.example/,post,5,no,\"shop, eu\",ann\r\n"
            "https://a.example/,get,,,,bob\r\n"
            "https://b.example/,PUT,,,,\r\n"
            "https://b.example/,Fetch,,,,\r\n"
            "https://c.example/,,often,,,\r\n"
            ",,,,,\r\n"
            "\"https://d.example/?a=1,2\",,,,,\r\n"
            "https://have.example/,GET,,,,\r\n",
            {u"ADD https://a.example/"_s, u"ADD https://a.example/"_s, u"ADD https://b.example/"_s,
                u"BAD 5: Method \"Fetch\" is no method (get, post, head, put, patch, delete, "
                "options)"_s,
                u"BAD 6: Interval \"often\" is not a number of minutes from 1 to 32767"_s,
                u"BAD 7: no url"_s, u"ADD https://d.example/?a=1,2"_s,
                u"SKIP https://have.example/: already in the list with the same method"_s,
                u"4 added, 4 skipped"_s},
            {u"column \"Owner\" is not imported"_s}},
        FormatCase{"UptimeRobotCsv", "monitors.csv",
            "ID,Type,Status,Friendly Name,URL/IP,Keyword Type,Keyword Value,Port\n"
            "1,HTTP(s),Up,Shop,https://shop.example/,,,\n"
            "2,Ping,Up,Router,192.168.1.1,,,\n"
            "3,Port,Up,Mail,mail.example,,,25\n"
            "4,Keyword,Up,Blog,https://blog.example/,exists,Welcome,\n",
            {u"ADD https://shop.example/"_s,
                u"SKIP 192.168.1.1: not http or https (type \"Ping\")"_s,
                u"SKIP mail.example: not http or https (type \"Port\")"_s,
                u"SKIP https://blog.example/: not http or https (type \"Keyword\")"_s,
                u"1 added, 3 skipped"_s},
            {u"column \"ID\" is not imported"_s, u"column \"Status\" is not imported"_s,
                u"column \"Friendly Name\" is not imported"_s,
                u"column \"Keyword Type\" is not imported"_s,
                u"column \"Keyword Value\" is not imported"_s,
                u"column \"Port\" is not imported"_s}},
        FormatCase{"YamlMultiDocument", "urls.yaml",
            "name: Shop\nurl: https://shop.example/\nmax_tries: 3\nfilter: html2text\n---\n"
            "url: https://login.example/\ndata:\n  user: ann\n  pass: x y\n---\n"
            "command: ls -l\n---\nurl: https://shop.example/\nmax_tries: lots\n---\n"
            "url: https://have.example/\nheaders:\n  X-A: b\n",
            {u"ADD https://shop.example/"_s, u"ADD https://login.example/"_s,
                u"BAD 11: the job has no url"_s,
                u"BAD 13: max_tries \"lots\" is not a number of checks from 1 to 32767"_s,
                u"SKIP https://have.example/: already in the list with the same method"_s,
                u"2 added, 3 skipped"_s},
            {u"key \"filter\" is not imported"_s, u"key \"command\" is not imported"_s,
                u"key \"headers\" is not imported"_s}},
        FormatCase{"YamlList", "jobs.yml",
            "- url: https://a.example/\n- url: gopher://b.example/\n- just text\n",
            {u"ADD https://a.example/"_s, u"SKIP gopher://b.example/: not http or https"_s,
                u"BAD 3: the job is not a set of keys and values"_s, u"1 added, 2 skipped"_s},
            {}},
        FormatCase{"Opml", "feeds.opml",
            "<?xml version=\"1.0\"?>\n<opml version=\"2.0\"><body>\n"
            "<outline text=\"News\">\n"
            "  <outline text=\"A\" xmlUrl=\"https://a.example/feed\" "
            "htmlUrl=\"https://a.example/\"/>\n"
            "  <outline text=\"B\" xmlUrl=\"https://b.example/rss\"/>\n"
            "  <outline text=\"Empty\"/>\n"
            "</outline>\n<outline text=\"Again\" htmlUrl=\"https://a.example/\"/>\n"
            "</body></opml>\n",
            {u"ADD https://a.example/"_s, u"ADD https://b.example/rss"_s,
                u"BAD 6: the outline has no htmlUrl or xmlUrl"_s,
                u"SKIP https://a.example/: already in the list with the same method"_s,
                u"2 added, 2 skipped"_s},
            {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The fields a file gives reach the new site; the rest are a new site's.
TEST_F(ImportTest, ImportedSitesTakeTheFilesFieldsAndANewSitesDefaults)
{
    // Post variables stand form-encoded in one cell, split at & before decoding: "name=a%20b%26c"
    // becomes name with the value "a b&c", not a third variable.
    cli::applyImport(plan(u"sites.csv"_s,
                         "url,method,interval,active,tags,postVars\n"
                         "https://a.example/,POST,5,false,\"shop, eu\",q=1&name=a%20b%26c\n"
                         "https://b.example/,,,,,\n"),
        *store);
    // YAML keys map to other fields: max_tries becomes downAfter, data becomes post variables and
    // turns the method to post, and the name becomes a tag. Its comma is dropped, since a comma
    // separates tags, so "Login, main" ends as the one tag "Login main".
    cli::applyImport(plan(u"urls.yaml"_s,
                         "- url: https://c.example/\n  name: Login, main\n  max_tries: 3\n"
                         "  data: {user: ann}\n"),
        *store);

    // Empty cells mean the default and not an error: the second row gives only its address and
    // becomes an active get site with an interval of 10. Both imports went into the same store, so
    // the YAML site comes last.
    EXPECT_EQ(siteTexts(),
        (QStringList{
            u"https://a.example/|post|0|5|exact||0|1|0|0|shop, eu|q=1&name=a b&c|basic||0|1||1||1|0|0"_s,
            u"https://b.example/|get|1|10|exact||0|1|0|0|||basic||0|1||1||1|0|0"_s,
            u"https://c.example/|post|1|10|exact||0|3|0|0|Login main|user=ann|basic||0|1||1||1|0|0"_s}));
    for (const Site &site : store->sites())
        EXPECT_EQ(site.lastChecked, utcAt(u"2000-01-01 00:00:00"_s)) << "not checked yet";
}

// A file that must be refused as a whole, with how the reason has to begin.
struct UnreadableCase
{
    const char *name;
    // An empty name makes the test plan the import of a path that it never wrote.
    const char *fileName;
    QByteArray content;
    // Only the start of the message, so that a reader may add details of its own after it.
    QString error;
};

void PrintTo(const UnreadableCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnreadableImportTest : public ImportTest, public ::testing::WithParamInterface<UnreadableCase>
{
};

// A file that is no such format is refused whole: nothing is added.
TEST_P(UnreadableImportTest, IsRefusedWithItsReason)
{
    const UnreadableCase &c = GetParam();
    // Tests the first character of the name, so an empty C string takes the second branch.
    const cli::ImportPlan planned = *c.fileName
        ? plan(QString::fromLatin1(c.fileName), c.content)
        : cli::planImportFile(dir.file(u"missing.txt"_s), *store);
    EXPECT_TRUE(planned.error.startsWith(c.error)) << planned.error.toStdString();
    EXPECT_TRUE(planned.steps.isEmpty());
    // A refused plan may still be applied: it has no steps, so nothing is added and no ids come
    // back.
    EXPECT_TRUE(cli::applyImport(planned, *store).isEmpty());
    EXPECT_TRUE(store->sites().isEmpty());
}

// BinaryList gives its length, 19 bytes of text and 3 more, because QByteArray would otherwise
// stop at the zero byte and the file would look like a plain list. DeeplyNestedYaml opens 100000
// brackets, which has to end in an ordinary error and not exhaust the stack. JsonOfNoList is valid
// JSON, but a single object instead of a list.
INSTANTIATE_TEST_SUITE_P(Files, UnreadableImportTest,
    ::testing::Values(UnreadableCase{"CsvWithoutUrlColumn", "a.csv", "name,port\nshop,80\n",
                          u"the first row names no url column"_s},
        UnreadableCase{
            "BrokenYaml", "a.yaml", "- url: [unclosed\n", u"the file is no valid YAML"_s},
        UnreadableCase{
            "YamlOfNoJobs", "a.yaml", "just a sentence\n", u"the file holds no list of jobs"_s},
        UnreadableCase{
            "DeeplyNestedYaml", "a.yaml", QByteArray(100000, '['), u"the file is no valid YAML"_s},
        UnreadableCase{
            "OpmlThatIsNoXml", "a.opml", "https://a.example/\n", u"the file is no valid OPML"_s},
        UnreadableCase{
            "XmlThatIsNoOpml", "a.opml", "<rss><channel/></rss>", u"the file is XML but no OPML"_s},
        UnreadableCase{"JsonOfNoList", "a.json", "{\"url\": \"https://a.example/\"}",
            u"the file holds no list of sites"_s},
        UnreadableCase{"BinaryList", "a.txt", QByteArray("https://a.example/\n\0\x01\x02", 22),
            u"the file holds binary data"_s},
        UnreadableCase{"NoSuchFile", "", "", u"there is no such file"_s}),
    [](const auto &info) { return std::string(info.param.name); });

// A file past the size bound is refused before it is read; so is one with
// more entries than the bound.
TEST_F(ImportTest, ATooLargeFileIsRefused)
{
    QByteArray big;
    // The loop stops at the first size above the limit. Its last line is 60 bytes long, so 64
    // spare bytes are enough for the buffer never to grow.
    big.reserve(cli::maxImportBytes + 64);
    while (big.size() <= cli::maxImportBytes)
        big += "https://a-rather-long-address-to-fill-the-file.example/page\n";
    EXPECT_EQ(plan(u"big.txt"_s, big).error, u"the file is larger than 16 MB"_s);
    // YAML has a lower limit of its own. One byte above it is far below the general 16 MB, so only
    // the YAML limit can refuse this file.
    EXPECT_EQ(plan(u"big.yaml"_s, big.left(cli::maxYamlBytes + 1)).error,
        u"the file is larger than 4 MB"_s);

    QByteArray many;
    // The <= makes one entry more than allowed. At two bytes each they stay far below the size
    // limit, so it is the count that refuses the file. The entries are no valid addresses, but the
    // whole file is refused before that matters.
    for (int i = 0; i <= cli::maxImportEntries; ++i)
        many += "x\n";
    EXPECT_EQ(plan(u"many.txt"_s, many).error, u"the file holds more than 100000 entries"_s);
    EXPECT_TRUE(store->sites().isEmpty());
}

// The store's ids end at 32767: entries past them are skipped as beyond its limit.
TEST_F(ImportTest, EntriesBeyondTheStoresLimitAreSkipped)
{
    // Takes the last id but one directly, which leaves 32767, the largest value of a qint16, as
    // the only free id.
    store->connection().run(
        u"insert into sites (idSite, url) values (32766, 'http://last.example/')"_s);
    const cli::ImportPlan planned
        = plan(u"a.txt"_s, "https://a.example/\nhttps://b.example/\nhttps://c.example/\n");
    // The limit is known while planning, so the user reads about it before anything is written:
    // the first address takes the free id and the other two are skipped.
    EXPECT_EQ(planned.lines(),
        (QStringList{u"ADD https://a.example/"_s,
            u"SKIP https://b.example/: beyond the store's limit"_s,
            u"SKIP https://c.example/: beyond the store's limit"_s, u"1 added, 2 skipped"_s}));
    EXPECT_EQ(cli::applyImport(planned, *store), QList<qint16>{32767});
}

// An import that fails on its way adds nothing: the sites before the failure go too.
TEST_F(ImportTest, AnImportThatFailsHalfwayAddsNothing)
{
    // A site from before the import, to show that undoing the import does not touch it.
    const qint16 before = store->addSite();
    // Lets the import fail in the middle: SQLite aborts the statement that gives a site the third
    // address, when the first two sites have already been written. It depends on applyImport
    // setting the address with an UPDATE; an address given in the INSERT would not fire the
    // trigger.
    store->connection().execute(
        u"CREATE TRIGGER refuse AFTER UPDATE OF url ON sites WHEN new.url = 'https://c.example/'"
        " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"_s);
    // The first row has a post variable, so the test also sees whether a second table is rolled
    // back.
    const cli::ImportPlan planned = plan(u"a.csv"_s,
        "url,postVars\nhttps://a.example/,q=1\nhttps://b.example/,\nhttps://c.example/,\n");
    // Planning does not know of the trigger and counts all three, so the failure can only come
    // from applying.
    ASSERT_EQ(planned.added(), 3);

    EXPECT_THROW(cli::applyImport(planned, *store), StoreError);

    EXPECT_EQ(store->sites().size(), 1);
    EXPECT_TRUE(store->site(before).has_value());
    // The variable q=1 of the first site has to go with its site; a leftover row would belong to
    // no site.
    EXPECT_EQ(scalar(u"select count(*) from postVars"_s).toInt(), 0);
}

// Exported and imported into an empty data directory, the sites are the same,
// CSV and JSON alike; neither holds a password.
TEST_F(ImportTest, AnExportImportsBackIntoTheSameSitesWithoutASecret)
{
    // This site's values are hard on the formats: commas in the address and the tags, and a
    // pattern with a line break and quotes, which a CSV cell must quote and double.
    const qint16 plain = store->addSite();
    changeSite(*store, plain, [](Site &site) {
        site.url = u"https://shop.example/a?b=1,2"_s;
        site.tags = u"shop, eu"_s;
        site.compare = {CompareMode::Ignore, u"^Generated .*$\n\"quoted\", too"_s, true};
        site.downAfter = 3;
        site.alertRecovery = true;
        site.alertRepeat = 30;
        site.upAfter = 2;
        site.slowAfterMs = 1500;
        site.alertSlow = true;
    });
    // The & and = in this value would split it if the export did not encode them. The next
    // variable checks a name outside ASCII and an empty value.
    store->addPostVars(plain, u"q"_s, u"a b&c=d"_s);
    store->addPostVars(plain, u"ü"_s, QString());
    const qint16 secret = store->addSite();
    changeSite(*store, secret, [](Site &site) {
        site.url = u"http://intranet.example/"_s;
        site.method = u"post"_s;
        site.active = false;
        site.interval = 120;
        site.userName = u"admin"_s;
        site.password = u"S3cret-pass"_s;
    });
    // A site with its own request: every method beyond GET and POST, a bearer
    // token, headers that may carry a key and a client certificate's passphrase.
    const QString fingerprint = QStringList(32, u"AB"_s).join(u':');
    // All five sites share one address and differ in the method. They survive the import only
    // because a duplicate needs both to be the same.
    for (const QString &method : {u"put"_s, u"head"_s, u"patch"_s, u"delete"_s, u"options"_s}) {
        const qint16 id = store->addSite();
        changeSite(*store, id, [&](Site &site) {
            site.url = u"https://api.example/v1/items"_s;
            site.method = method;
            site.password = u"T0ken-secret"_s;
            site.request->headers = u"X-Api-Key: K3y-secret"_s;
            site.request->authKind = u"bearer"_s;
            // The comma and the blank in the path check that a CSV export quotes this field too.
            site.request->clientCert = u"/home/ann/client, 2.p12"_s;
            site.request->clientCertPassWord = u"Pa55-phrase"_s;
            site.request->timeoutSeconds = 45;
            site.request->followRedirects = false;
            site.request->expectStatus = u"200-299,301"_s;
            site.request->useProxy = false;
        });
        // The certificate is saved through a call of its own that needs the site's id, so it
        // follows changeSite. The fingerprint has 32 pairs of hex digits, the length of a SHA-256
        // hash.
        store->setTrustedCert(id, fingerprint);
        if (method == u"put")
            store->addPostVars(id, u"name"_s, u"widget"_s); // the body of the PUT
    }
    // Taken before the export, and used to judge both formats.
    const QStringList original = siteTexts();

    for (const char *format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        const QString name = u"export."_s + QLatin1String(format);
        // The suffix of the name selects the export's format, and the same name later selects the
        // reader.
        const QByteArray exported = cli::exportFor(name, *store);
        // Searches for parts of the saved values, so a shortened secret is found as well.
        // X-Api-Key is only a header's name: the headers must not be exported at all, since their
        // values may be keys.
        for (const char *secret : {"S3cret", "T0ken", "K3y", "X-Api-Key", "Pa55"})
            EXPECT_FALSE(exported.contains(secret)) << secret << ": " << exported.toStdString();
        EXPECT_FALSE(exported.contains("sb1:")) << "no protected form either";
        EXPECT_TRUE(exported.contains("hasPassword"));
        EXPECT_TRUE(exported.contains("hasClientCertPassWord"));

        // A new directory for each format; in a shared one the second import would find nothing
        // but duplicates. It is declared before the object that uses it, so it is destroyed after
        // it.
        TempProgramDir empty;
        m other(empty.path(), PasswordProtector(key), clock);
        const QString path = empty.file(name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(exported);
        // The importer opens the path by itself, so the content has to be flushed first.
        out.close();
        const cli::ImportPlan planned = cli::planImportFile(path, other);
        EXPECT_TRUE(planned.error.isEmpty()) << planned.error.toStdString();
        // No notes means that the import knows each column or key of the export, including those
        // that only say whether a secret is saved.
        EXPECT_TRUE(planned.notes.isEmpty()) << planned.notes.join(u", "_s).toStdString();
        cli::applyImport(planned, other);
        EXPECT_EQ(siteTexts(other), original);
    }
}

// Whether a password (or token) and a client certificate's passphrase are
// saved is said; neither goes out.
TEST_F(ImportTest, TheExportSaysWhichSitesHaveAPasswordOrAPassphrase)
{
    // Three sites, with only a password, only a passphrase and neither, so that two swapped
    // columns would show.
    const qint16 with = store->addSite();
    changeSite(*store, with, [](Site &site) { site.password = u"pw"_s; });
    const qint16 cert = store->addSite();
    changeSite(*store, cert, [](Site &site) { site.request->clientCertPassWord = u"pp"_s; });
    store->addSite();
    // The first trim drops the last line end, which would otherwise give an empty fifth entry.
    // Splitting at newlines works because no field here contains one; the later trims remove a
    // possible carriage return.
    const QList<QByteArray> csv = cli::exportCsv(*store).trimmed().split('\n');
    // Fatal, because the lines below index up to 3.
    ASSERT_EQ(csv.size(), 4);
    EXPECT_TRUE(csv[0].trimmed().endsWith(",postVars,hasPassword,hasClientCertPassWord"))
        << csv[0].constData();
    EXPECT_TRUE(csv[1].trimmed().endsWith(",true,false"));
    EXPECT_TRUE(csv[2].trimmed().endsWith(",false,true"));
    EXPECT_TRUE(csv[3].trimmed().endsWith(",false,false"));
}

// The methods a site can have are read in any letter case and stored as the
// site editor stores them.
TEST_F(ImportTest, EveryMethodOfASiteIsReadInAnyCase)
{
    // Seven rows with one address: each is added because its method differs from the others.
    cli::applyImport(plan(u"sites.csv"_s,
                         "url,method\nhttps://a.example/,GET\nhttps://a.example/,Post\n"
                         "https://a.example/,HEAD\nhttps://a.example/,Put\n"
                         "https://a.example/,pAtCh\nhttps://a.example/,DELETE\n"
                         "https://a.example/,options\n"),
        *store);
    QStringList methods;
    for (const Site &site : store->sites())
        methods << site.method;
    // Compares the stored method itself; siteTexts lowers it and would hide a "Post" saved as
    // written.
    EXPECT_EQ(methods,
        (QStringList{
            u"get"_s, u"post"_s, u"head"_s, u"put"_s, u"patch"_s, u"delete"_s, u"options"_s}));
}

// A column with a value it does not take. The same pair is written as a CSV cell and as a JSON
// member, so both readers must share the field's name and its message.
struct BadFieldCase
{
    const char *name;
    const char *column;
    const char *value;
    // Starts with its own blank or colon, because it is appended directly to the closing quote.
    const char *reason; // after the column and its quoted value
};

void PrintTo(const BadFieldCase &c, std::ostream *os)
{
    *os << c.name;
}

class BadFieldTest : public ImportTest, public ::testing::WithParamInterface<BadFieldCase>
{
};

// A value that is none of its field's makes the row broken, saying what the
// field takes; CSV and JSON alike.
TEST_P(BadFieldTest, TheRowIsBrokenAndTheReasonSaysWhatTheFieldTakes)
{
    const BadFieldCase &c = GetParam();
    // For the case Method this gives: method "fetch" is no method (get, post, head, put, patch,
    // delete, options).
    const QString reason = QLatin1String(c.column) + u" \""_s + QString::fromUtf8(c.value) + u'"'
        + QString::fromUtf8(c.reason);
    const cli::ImportPlan csv = plan(
        u"a.csv"_s, QByteArray("url,") + c.column + "\nhttps://a.example/," + c.value + "\n");
    // The CSV header is row 1, so the broken row is number 2. JSON entries have no header and
    // count from 1.
    EXPECT_EQ(csv.lines(), (QStringList{u"BAD 2: "_s + reason, u"0 added, 1 skipped"_s}));
    // The value is a JSON string even for numbers and booleans, so -1 arrives as the text "-1" and
    // must be refused with the same words as in CSV.
    const cli::ImportPlan json = plan(u"a.json"_s,
        QByteArray("[{\"url\": \"https://a.example/\", \"") + c.column + "\": \"" + c.value
            + "\"}]");
    EXPECT_EQ(json.lines(), (QStringList{u"BAD 1: "_s + reason, u"0 added, 1 skipped"_s}));
}

// The timeout's range includes 0, and -1 lies just below it. For expectStatus the value appears
// twice, once as the field's value and once in the reason that follows the colon. AB:CD has the
// form of a fingerprint but only 2 of the 32 bytes.
INSTANTIATE_TEST_SUITE_P(Fields, BadFieldTest,
    ::testing::Values(BadFieldCase{"Method", "method", "fetch",
                          " is no method (get, post, head, put, patch, delete, options)"},
        BadFieldCase{"CompareMode", "compareMode", "fuzzy",
            " is no compare mode (exact, ignore, contains, status, json)"},
        BadFieldCase{"AuthKind", "authKind", "digest", " is neither basic nor bearer"},
        BadFieldCase{"TimeoutSeconds", "timeoutSeconds", "-1",
            " is not a number of seconds from 0 to 86400"},
        BadFieldCase{"FollowRedirects", "followRedirects", "maybe", " is neither true nor false"},
        BadFieldCase{"UseProxy", "useProxy", "sometimes", " is neither true nor false"},
        BadFieldCase{"ExpectStatus", "expectStatus", "2xx-300",
            ": \"2xx-300\" is not a status code or a range such as 200-299"},
        BadFieldCase{"TrustedCert", "trustedCert", "AB:CD", " is not a SHA-256 fingerprint"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sentrel::test
