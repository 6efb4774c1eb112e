#include "ui/site_editor/content_dialog.h"

#include "engine/page_fetch.h"
#include "store/store.h"
#include "ui/site_editor/accept_page.h"
#include "ui/site_editor/difference_frame.h"
#include "ui/site_editor/versions_frame.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/dialog_keys.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/minimum_height_for_width.h"
#include "ui/widgets/screen_placement.h"
#include "ui/widgets/text_box_size.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace sentrel {

namespace {

// Why the last check was up or down, judged again with the text in the box;
// a status compare and a check that got no page say what the check saw.
Verdict lastCheckVerdict(
    const PageComparison &comparison, const QString &reference, const QString &fetched, bool lastUp)
{
    if (m::isFailureText(fetched)) {
        const QString failure = fetched.startsWith(QLatin1String("11:")) ? fetched.mid(3) : fetched;
        return {false, QStringLiteral("the page could not be fetched: ") + failure};
    }
    if (comparison.rule().mode == CompareMode::Status) {
        return {lastUp,
            lastUp ? QStringLiteral("the server answered with a 2xx or 3xx status")
                   : QStringLiteral("the server answered with another status")};
    }
    return comparison.judge(reference, fetched, 0);
}

} // namespace

frmContent::frmContent(m &store, PageFetch &pageFetch, qint16 id, QWidget &editor)
    : QWidget(&editor, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_store(store),
      m_pageFetch(pageFetch),
      idSite(id),
      m_tContent(new QPlainTextEdit),
      m_lblUrl(new ElidedLabel),
      m_btnLoad(new QPushButton(QStringLiteral("Load From Url"))),
      m_btnOk(new QPushButton(QStringLiteral("OK"))),
      m_btnCancel(new QPushButton(QStringLiteral("Cancel"))),
      m_btnShowDifference(new QPushButton(QStringLiteral("Show Difference"))),
      m_btnAccept(new QPushButton(QStringLiteral("Accept This Page"))),
      m_fraDifference(new DifferenceFrame),
      m_fraVersions(new VersionsFrame(store, id))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Content"));
    nameControls({{this, "frmContent"}, {m_tContent, "tContent"}, {m_btnLoad, "btnLoad"},
        {m_btnOk, "btnOk"}, {m_btnCancel, "btnCancel"}, {m_btnShowDifference, "btnShowDifference"},
        {m_btnAccept, "btnAccept"}, {m_fraDifference, "fraDifference"}, {m_lblUrl, "lblUrl"}});
    // Without a close control Escape does nothing either.
    giveDialogKeys(*this, m_btnOk, nullptr);
    m_tContent->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_tContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_tContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    keepReadable(*m_tContent, 32, 6);
    m_fraContent = new QGroupBox(QStringLiteral("Content"));
    auto *fraContent = m_fraContent;
    (new QVBoxLayout(fraContent))->addWidget(m_tContent);

    m_fraDifference->hide();
    m_btnShowDifference->setCheckable(true);

    // The address the page comes from, above the buttons that fetch it.
    auto *fraUrl = new QGroupBox(QStringLiteral("Url: "));
    auto *urlColumn = new QVBoxLayout(fraUrl);
    m_lblUrl->setAccessibleName(QStringLiteral("Url"));
    urlColumn->addWidget(m_lblUrl);
    auto *buttons = new QHBoxLayout;
    urlColumn->addLayout(buttons);
    buttons->addWidget(m_btnLoad);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();
    buttons->addWidget(m_btnAccept);
    buttons->addWidget(m_btnShowDifference);

    auto *texts = new QHBoxLayout;
    texts->addWidget(fraContent, 1);
    texts->addWidget(m_fraDifference, 1);
    auto *column = new QVBoxLayout(this);
    column->addLayout(texts, 1);
    column->addWidget(m_fraVersions);
    column->addWidget(fraUrl);
    keepMinimumHeightForWidth(*this);
    // The past versions below the texts take room of their own.
    resize(640, 480 + m_fraVersions->sizeHint().height());

    connect(m_btnLoad, &QPushButton::clicked, this, &frmContent::loadFromUrl);
    connect(m_btnOk, &QPushButton::clicked, this, &frmContent::ok);
    connect(m_btnCancel, &QPushButton::clicked, this, &frmContent::formExit);
    connect(m_btnAccept, &QPushButton::clicked, this, &frmContent::acceptPage);
    connect(m_btnShowDifference, &QPushButton::toggled, this, [this](bool on) {
        m_fraDifference->setVisible(on);
        refreshDifference();
        fitDifference(on);
    });
    connect(m_tContent, &QPlainTextEdit::textChanged, this, &frmContent::refreshDifference);
    // A version made the reference again is stored: the box shows it.
    connect(m_fraVersions, &VersionsFrame::restored, this, [this](const QString &reference) {
        content = reference;
        showContent(reference);
    });

    // Load: at the editor's position, inside the screen (the window has no
    // close control).
    placeOnScreen(*this, editor.pos(), editor);
}

void frmContent::showDifference()
{
    m_btnShowDifference->setChecked(true);
}

void frmContent::fitDifference(bool shown)
{
    // The difference comes beside the text, which keeps its width as far as
    // the screen has room (the dialog moving left for it, if need be); the
    // dialog gives that room back when it goes.
    if (!shown) {
        resize(width() - m_differenceWidth, height());
        m_differenceWidth = 0;
        return;
    }
    int wanted = width() + m_fraContent->width() + layout()->spacing();
    if (const QScreen *shownOn = screen()) {
        const int frame = frameGeometry().width() - width();
        wanted = std::min(wanted, shownOn->availableGeometry().width() - frame);
    }
    const int before = width();
    resize(wanted, height());
    keepOnScreen(*this);
    m_differenceWidth = width() - before;
}

void frmContent::populateMe()
{
    content = m_store.getContentCompare(idSite);
    m_contentRuntime = m_store.getContentRuntime(idSite);
    if (const std::optional<Site> stored = m_store.site(idSite)) {
        m_comparison = PageComparison(stored->compare);
        m_lastUp = stored->status;
        m_lblUrl->setText(stored->url);
        m_lblUrl->setToolTip(stored->url);
    }
    showContent(content);
}

void frmContent::siteRecorded(const Site &recorded)
{
    if (recorded.id != idSite)
        return;
    guardAction(this, [&] {
        m_contentRuntime = m_store.getContentRuntime(idSite);
        m_lastUp = recorded.status;
        refreshDifference();
    });
}

void frmContent::acceptPage()
{
    guardAction(this, [this] {
        if (const std::optional<QString> page = acceptLastPage(this, m_store, idSite)) {
            content = *page;
            showContent(*page);
            m_fraVersions->reload();
        }
    });
}

void frmContent::formExit()
{
    m_leaving = true;
    hide();
    close();
}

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
    m_tContent->repaint();
    // A second fetch could not start while this one runs, and OK would store
    // the placeholder as the reference: both wait for the page. Cancel stays.
    setFetching(true);
    const QPointer<frmContent> self(this);
    const auto arrived = [self](const QString &page) {
        if (!self)
            return;
        self->content = page;
        self->showContent(page);
        self->m_tContent->repaint();
        self->setFetching(false);
    };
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
    // Accepting the last check's page now would be overwritten in the box by the fetched one.
    m_btnAccept->setEnabled(!fetching);
}

void frmContent::ok()
{
    content = typedContent();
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
        const QSignalBlocker quiet(m_tContent);
        m_tContent->setPlainText(text);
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
    QString text = m_tContent->document()->toRawText();
    text.replace(QChar::ParagraphSeparator,
        m_shownText.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
                                                    : QStringLiteral("\n"));
    return text;
}

void frmContent::refreshDifference()
{
    if (!m_btnShowDifference->isChecked())
        return;
    if (m_contentRuntime.isEmpty()) {
        m_fraDifference->showNeverChecked();
        return;
    }
    const QString reference = typedContent();
    m_fraDifference->showDifference(m_comparison, reference, m_contentRuntime,
        lastCheckVerdict(m_comparison, reference, m_contentRuntime, m_lastUp));
}

} // namespace sentrel
