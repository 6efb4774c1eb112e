/*
 * Shows a site's reference text in an editable box, and stores it on OK. populateMe reads the
 * reference and the last checked page from the store; Load From Url puts a newly fetched page in
 * the box, which reaches the store only through OK. Every text the program places in the box goes
 * through showContent, and typedContent reads it back, so unedited text survives exactly. Edits
 * and new texts both lead to refreshDifference, which compares the box with the last checked page.
 */
#include "ui/frm_content.h"

#include "engine/page_fetch.h"
#include "store/m.h"
#include "ui/action_guard.h"
#include "ui/content_difference.h"
#include "ui/control_names.h"
#include "ui/dialog_keys.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace sentrel {

namespace {

// Called for texts that are not equal as a whole. When no line is marked, the difference can only
// lie in the line ends that lineDifference strips, and the first line says so. A line's own
// leading spaces come after its two-character mark and cannot confuse the test.
QString differenceText(const QString &reference, const QString &fetched)
{
    const QStringList lines = lineDifference(reference, fetched);
    const bool linesDiffer = std::any_of(lines.cbegin(), lines.cend(),
        [](const QString &line) { return !line.startsWith(QLatin1String("  ")); });
    const QString text = lines.join(u'\n');
    return linesDiffer ? text
                       : QStringLiteral("The texts differ only in their line ends.\n") + text;
}

} // namespace

frmContent::frmContent(m &store, PageFetch &pageFetch, qint16 id, QWidget &editor)
    : QWidget(&editor, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_store(store),
      m_pageFetch(pageFetch),
      idSite(id),
      m_tContent(new QPlainTextEdit),
      m_btnLoad(new QPushButton(QStringLiteral("Load From Url"))),
      m_btnOk(new QPushButton(QStringLiteral("OK"))),
      m_btnCancel(new QPushButton(QStringLiteral("Cancel"))),
      m_btnShowDifference(new QPushButton(QStringLiteral("Show Difference"))),
      m_fraDifference(new QGroupBox(QStringLiteral("Difference From The Last Check"))),
      m_tDifference(new QPlainTextEdit)
{
    // The window deletes itself once a close is accepted, so it must be created with new and not
    // be used after formExit.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Content"));
    nameControls({{this, "frmContent"}, {m_tContent, "tContent"}, {m_btnLoad, "btnLoad"},
        {m_btnOk, "btnOk"}, {m_btnCancel, "btnCancel"}, {m_btnShowDifference, "btnShowDifference"},
        {m_tDifference, "tDifference"}});
    // Without a close control Escape does nothing either.
    giveDialogKeys(*this, m_btnOk, nullptr);
    m_tContent->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_tContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_tContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *fraContent = new QGroupBox(QStringLiteral("Content"));
    (new QVBoxLayout(fraContent))->addWidget(m_tContent);

    m_tDifference->setReadOnly(true);
    m_tDifference->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_tDifference->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *differenceColumn = new QVBoxLayout(m_fraDifference);
    differenceColumn->addWidget(new QLabel(
        QStringLiteral("- only in this text      + only in the page the last check fetched")));
    differenceColumn->addWidget(m_tDifference);
    m_fraDifference->hide();
    m_btnShowDifference->setCheckable(true);

    auto *fraUrl = new QGroupBox(QStringLiteral("Url: "));
    auto *buttons = new QHBoxLayout(fraUrl);
    buttons->addWidget(m_btnLoad);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();
    buttons->addWidget(m_btnShowDifference);

    auto *texts = new QHBoxLayout;
    texts->addWidget(fraContent, 1);
    texts->addWidget(m_fraDifference, 1);
    auto *column = new QVBoxLayout(this);
    column->addLayout(texts, 1);
    column->addWidget(fraUrl);
    resize(640, 480);

    connect(m_btnLoad, &QPushButton::clicked, this, &frmContent::loadFromUrl);
    connect(m_btnOk, &QPushButton::clicked, this, &frmContent::ok);
    connect(m_btnCancel, &QPushButton::clicked, this, &frmContent::formExit);
    // Opening the panel must compute the difference at once, because refreshDifference skips its
    // work while the button is up.
    connect(m_btnShowDifference, &QPushButton::toggled, this, [this](bool on) {
        m_fraDifference->setVisible(on);
        refreshDifference();
    });
    connect(m_tContent, &QPlainTextEdit::textChanged, this, &frmContent::refreshDifference);

    // Load: at the editor's position (the window has no close control).
    move(editor.pos());
}

// To be called after construction, which leaves the box empty. The last checked page is read only
// here, so a check that finishes while the window is open does not change the comparison.
void frmContent::populateMe()
{
    content = m_store.getContentCompare(idSite);
    m_contentRuntime = m_store.getContentRuntime(idSite);
    showContent(content);
}

void frmContent::formExit()
{
    // Must be set before close(), or closeEvent refuses it and the window stays alive, though
    // hidden.
    m_leaving = true;
    hide();
    close();
}

// Refuses closes that do not come through formExit, such as one from the window system's keyboard
// shortcut.
void frmContent::closeEvent(QCloseEvent *event)
{
    if (m_leaving)
        event->accept();
    else
        event->ignore();
}

void frmContent::loadFromUrl()
{
    showContent(QStringLiteral("LOADING: Please Wait ..."));
    // Paints the placeholder now, without waiting for the event loop to get to it.
    m_tContent->repaint();
    // A second fetch could not start while this one runs, and OK would store
    // the placeholder as the reference: both wait for the page. Cancel stays.
    setFetching(true);
    // Cancel stays enabled during a fetch, so the window may be deleted before the page arrives.
    // The guarded pointer is then null and the callback drops the page.
    const QPointer<frmContent> self(this);
    const auto arrived = [self](const QString &page) {
        if (!self)
            return;
        self->content = page;
        self->showContent(page);
        self->m_tContent->repaint();
        self->setFetching(false);
    };
    // Stays false when getHtmlFromSite is left by an exception. The buttons are then enabled again
    // below, without waiting for the callback.
    bool started = false;
    guardAction(this, [&] {
        m_pageFetch.getHtmlFromSite(idSite, arrived);
        started = true;
    });
    if (!started)
        setFetching(false);
}

void frmContent::setFetching(bool fetching)
{
    m_btnLoad->setEnabled(!fetching);
    m_btnOk->setEnabled(!fetching);
}

void frmContent::ok()
{
    content = typedContent();
    // The window closes only after the store call has returned normally; otherwise it stays open
    // with the user's text still in the box.
    bool stored = false;
    guardAction(this, [&] {
        m_store.updateContentCompare(idSite, content);
        stored = true;
    });
    if (stored)
        formExit();
}

void frmContent::showContent(const QString &text)
{
    m_shownText = text;
    {
        // Holds back textChanged while the box is filled, so the difference is computed once, at
        // the end, when m_shownText, the box and its modified flag agree.
        const QSignalBlocker quiet(m_tContent);
        m_tContent->setPlainText(text);
        // Marks the text as unedited, which makes typedContent answer m_shownText instead of
        // rebuilding the text from the box.
        m_tContent->document()->setModified(false);
    }
    refreshDifference();
}

QString frmContent::typedContent() const
{
    // A text edit keeps lines, not line endings, and reads a no-break space as
    // a space: an untouched box gives back exactly the text it was given, an
    // edited one its lines with the line ending that text used.
    if (!m_tContent->document()->isModified())
        return m_shownText;
    // toRawText keeps no-break spaces, which toPlainText would turn into spaces, and separates
    // lines with U+2029. If "a\r\nb" was shown and a "c" typed at its end, the raw text is "a",
    // U+2029, "bc", and the result "a\r\nbc". A single "\r\n" in the shown text makes every line
    // end "\r\n".
    QString text = m_tContent->document()->toRawText();
    text.replace(QChar::ParagraphSeparator,
        m_shownText.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
                                                    : QStringLiteral("\n"));
    return text;
}

void frmContent::refreshDifference()
{
    // This runs on each edit, so the diff is spared while its panel is hidden.
    if (!m_btnShowDifference->isChecked())
        return;
    const QString reference = typedContent();
    // Tested before equality: an empty reference would otherwise count as equal to a page that was
    // never fetched.
    if (m_contentRuntime.isEmpty())
        m_tDifference->setPlainText(QStringLiteral("No check has fetched this site's page yet."));
    else if (m_contentRuntime == reference)
        m_tDifference->setPlainText(
            QStringLiteral("The page the last check fetched equals this text."));
    else
        m_tDifference->setPlainText(differenceText(reference, m_contentRuntime));
}

} // namespace sentrel
