// The site editor's Request frame and the JSON rules of its Compare frame:
// what is typed is stored and shown again, what cannot be sent is refused
// naming the line, and an IPv6 address is kept as it is typed.
#include "ui/dialog_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextBlock>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// Works the editor through its widgets, found by object name, and compares the outcome with the
// store. Each test adds a site, opens its editor, fills in boxes and presses a button, then reads
// the messages shown and the site read back. Input that is accepted closes the editor, so a test
// that looks at the form again opens a second one built from the store. Input that is refused
// leaves the same editor open, ready to be corrected. Some checks go past the Site object to the
// row itself, where a value can have another form.
TEST_F(DialogTest, TheRequestIsStoredAndShownAgain)
{
    const qint16 id = addSite(u"https://api.example/health"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(control<QCheckBox>(editor, "cFollowRedirects")->isChecked()) << "by default";
    EXPECT_TRUE(control<QCheckBox>(editor, "cUseProxy")->isChecked()) << "by default";
    // Compared as text() and not value(): with no timeout set, the box shows words instead of a
    // number.
    EXPECT_EQ(control<QSpinBox>(editor, "tTimeoutSeconds")->text(), u"Setup's"_s);

    control<QPlainTextEdit>(editor, "tHeaders")->setPlainText(u"X-Api-Key: k1\nAccept: */*"_s);
    auto *auth = control<QComboBox>(editor, "cboAuthKind");
    // findData() looks the entry up by its key, so the test depends on neither its label nor its
    // place. A missing key gives -1, which would clear the selection.
    auth->setCurrentIndex(auth->findData(u"bearer"_s));
    EXPECT_FALSE(control<QLineEdit>(editor, "tUsername")->isEnabled()) << "bearer takes no user";
    EXPECT_EQ(control<QLineEdit>(editor, "tPassword")->echoMode(), QLineEdit::Password);
    control<QLineEdit>(editor, "tPassword")->setText(u"the-token"_s);
    control<QLineEdit>(editor, "tClientCert")->setText(u"/etc/ssl/client.p12"_s);
    control<QLineEdit>(editor, "tClientCertPassWord")->setText(u"p12-pass"_s);
    EXPECT_EQ(control<QLineEdit>(editor, "tClientCertPassWord")->echoMode(), QLineEdit::Password);
    control<QSpinBox>(editor, "tTimeoutSeconds")->setValue(7);
    control<QCheckBox>(editor, "cFollowRedirects")->setChecked(false);
    control<QLineEdit>(editor, "tExpectStatus")->setText(u"200-299,301"_s);
    control<QCheckBox>(editor, "cUseProxy")->setChecked(false);

    click(editor, u"OK"_s);
    EXPECT_EQ(messages(), QStringList());
    ASSERT_TRUE(editorGone());
    const Site saved = stored(id);
    EXPECT_EQ(saved.request->headers, u"X-Api-Key: k1\nAccept: */*"_s);
    EXPECT_TRUE(saved.bearer());
    EXPECT_EQ(saved.password, u"the-token"_s);
    EXPECT_EQ(saved.request->clientCert, u"/etc/ssl/client.p12"_s);
    EXPECT_EQ(saved.request->clientCertPassWord, u"p12-pass"_s);
    EXPECT_EQ(saved.request->timeoutSeconds, 7);
    EXPECT_FALSE(saved.request->followRedirects);
    EXPECT_EQ(saved.request->expectStatus, u"200-299,301"_s);
    EXPECT_FALSE(saved.request->useProxy);
    // stored() gave both secrets back in plain text above, so the row is read directly to see what
    // was written. contains() also catches plain text with something put around it.
    SqliteStatement row = store().connection().prepare(
        u"select sPassWord, clientCertPassWord from sites where idSite = ?"_s, {id});
    ASSERT_TRUE(row.next());
    EXPECT_FALSE(row.text(0).contains(u"the-token"_s));
    EXPECT_FALSE(row.text(1).contains(u"p12-pass"_s));

    editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(control<QPlainTextEdit>(editor, "tHeaders")->toPlainText(),
        u"X-Api-Key: k1\nAccept: */*"_s);
    EXPECT_EQ(control<QComboBox>(editor, "cboAuthKind")->currentData().toString(), u"bearer"_s);
    // Nobody touches the auth list in this second editor, so loading the site must itself disable
    // the user box.
    EXPECT_FALSE(control<QLineEdit>(editor, "tUsername")->isEnabled());
    EXPECT_EQ(control<QSpinBox>(editor, "tTimeoutSeconds")->value(), 7);
    EXPECT_FALSE(control<QCheckBox>(editor, "cFollowRedirects")->isChecked());
    EXPECT_EQ(control<QLineEdit>(editor, "tExpectStatus")->text(), u"200-299,301"_s);
    EXPECT_FALSE(control<QCheckBox>(editor, "cUseProxy")->isChecked());
}

// One input the editor must refuse. Each case fills only one of the two boxes, so the message can
// come from that box alone.
struct RefusedCase
{
    const char *name;
    QString headers;
    QString statuses;
    QString message;
    const char *focused;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside RefusedCase. It
// labels a failed case by name instead of by its bytes.
void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

using RefusedRequestTest = DialogTestWithParam<RefusedCase>;

TEST_P(RefusedRequestTest, IsRefusedNamingWhatAndNeverStored)
{
    const RefusedCase &c = GetParam();
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    control<QPlainTextEdit>(editor, "tHeaders")->setPlainText(c.headers);
    control<QLineEdit>(editor, "tExpectStatus")->setText(c.statuses);

    click(editor, u"OK"_s);
    EXPECT_EQ(messages(), QStringList{c.message});
    EXPECT_TRUE(editor->isVisible()) << "the editor stays open";
    EXPECT_EQ(QApplication::focusWidget(), control<QWidget>(editor, c.focused));
    // Both boxes went in with one press of OK, so neither may have reached the store.
    EXPECT_EQ(stored(id).request->headers, QString());
    EXPECT_EQ(stored(id).request->expectStatus, QString());
}

INSTANTIATE_TEST_SUITE_P(Requests, RefusedRequestTest,
    ::testing::Values(RefusedCase{"HostHeader", u"X-A: 1\nHost: other.example"_s, QString(),
                          u"The request headers cannot be sent: line 2: Host is set by the"
                          " request itself"_s,
                          "tHeaders"},
        RefusedCase{"NoName", u": value"_s, QString(),
            u"The request headers cannot be sent: line 1: \"\" is not a header name (letters,"
            " digits and !#$%&'*+-.^_`|~)"_s,
            "tHeaders"},
        RefusedCase{"Statuses", QString(), u"200-2xx"_s,
            u"The expected statuses cannot be read: \"200-2xx\" is not a status code or a range"
            " such as 200-299"_s,
            "tExpectStatus"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DialogTest, JsonRulesAreCheckedAsTheyAreTypedAndStored)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    auto *mode = control<QComboBox>(editor, "cboCompareMode");
    mode->setCurrentIndex(mode->findData(static_cast<int>(CompareMode::Json)));
    auto *pattern = control<QPlainTextEdit>(editor, "tComparePattern");
    EXPECT_TRUE(pattern->isEnabled());
    pattern->setPlainText(u"/status == \"ok\"\n/queue/length < x"_s);
    // Positions count from 1 too: "/queue/length" takes 1 to 13, "<" is 15 and the x is 17. The
    // hint and the message share this reason and differ only in their opening.
    const QString reason = u"line 2, position 17: the value is not a JSON literal (\"text\", 12,"
                           " true, false, null)"_s;
    EXPECT_EQ(control<QLabel>(editor, "lblCompareHint")->text(), u"Not a valid rule: "_s + reason);

    click(editor, u"OK"_s);
    EXPECT_EQ(messages(), QStringList{u"The pattern is not a valid rule: "_s + reason});
    EXPECT_EQ(pattern->textCursor().blockNumber(), 1);
    EXPECT_EQ(stored(id).compare.mode, CompareMode::Exact);

    pattern->setPlainText(u"/status == \"ok\"\n/queue/length < 100"_s);
    click(editor, u"OK"_s);
    ASSERT_TRUE(editorGone());
    EXPECT_EQ(stored(id).compare.mode, CompareMode::Json);
    // The column holds a word, not the enumerator's number, so the stored mode does not depend on
    // the order of the enum.
    SqliteStatement row = store().connection().prepare(
        u"select compareMode from sites where idSite = ?"_s, {id});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.text(0), u"json"_s);
}

TEST_F(DialogTest, AnIpv6AddressIsKeptAsTypedAndVisited)
{
    const qint16 id = addSite(u"http://shop.example/"_s);
    site *editor = openEditor(id);
    ASSERT_NE(editor, nullptr);
    // The spaces around the address separate two rules: Visit opens it without them, and OK stores
    // it with them.
    control<QLineEdit>(editor, "tUrl")->setText(u" http://[::1]:8080/health "_s);
    click(editor, u"Visit"_s);
    // constLast() needs a list that is not empty, so this check must stop the test first.
    ASSERT_FALSE(system.urls.isEmpty());
    EXPECT_EQ(system.urls.constLast(), QUrl(u"http://[::1]:8080/health"_s));
    click(editor, u"OK"_s);
    ASSERT_TRUE(editorGone());
    EXPECT_EQ(stored(id).url, u" http://[::1]:8080/health "_s);
}

} // namespace
} // namespace sentrel::test
