// The site editor: its controls, loading a site, reading it back, saving it,
// and the buttons that lead to the other dialogs.
#include "ui/site_editor/site_editor.h"

#include "alerts/alert_dispatch.h"
#include "store/store.h"
#include "ui/site_editor/alert_policy_frame.h"
#include "ui/site_editor/certificate_trust_row.h"
#include "ui/site_editor/compare_frame.h"
#include "ui/site_editor/content_dialog.h"
#include "ui/site_editor/counters_dialog.h"
#include "ui/site_editor/post_var_dialog.h"
#include "ui/site_editor/request_frame.h"
#include "ui/widgets/action_guard.h"
#include "ui/widgets/buddy_label.h"
#include "ui/widgets/control_names.h"
#include "ui/widgets/dialog_keys.h"
#include "ui/widgets/maintenance_frame.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/minimum_height_for_width.h"
#include "ui/widgets/screen_placement.h"
#include "ui/widgets/text_box_size.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace sentrel {

namespace {

const QStringList intervalEntries{QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("10"),
    QStringLiteral("15"), QStringLiteral("30"), QStringLiteral("45"), QStringLiteral("60"),
    QStringLiteral("90"), QStringLiteral("120")};

// The nine intervals side by side in one row, every one in sight without
// scrolling, in cells as wide as the widest.
void showEntriesInOneRow(QListWidget &list)
{
    const QFontMetrics metrics = list.fontMetrics();
    int widest = 0;
    for (const QString &entry : intervalEntries)
        widest = std::max(widest, metrics.horizontalAdvance(entry));
    const QSize cell(widest + 12, metrics.height() + 6);
    list.setFlow(QListView::LeftToRight);
    list.setWrapping(false);
    list.setGridSize(cell);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int frame = 2 * list.frameWidth();
    list.setFixedHeight(cell.height() + frame);
    list.setMinimumWidth(static_cast<int>(intervalEntries.size()) * cell.width() + frame);
}

// The methods beyond Get and Post, as the editor stores them.
const QStringList otherMethods = siteMethods().mid(2);

QPushButton *addButton(QBoxLayout *layout, const QString &caption, const char *name)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(QLatin1String(name));
    layout->addWidget(button);
    return button;
}

} // namespace

site::site(m &store, AlertDispatch &alerts, PageFetch &pageFetch, qint16 idSite, QWidget &owner,
    bool newSite)
    : QWidget(&owner, Qt::Window),
      m_store(store),
      m_alerts(alerts),
      m_pageFetch(pageFetch),
      m_idSite(idSite),
      m_unsavedNewSite(newSite)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Site"));
    // The alerts and the compare rule side by side, so that the editor fits a
    // low screen whatever its fonts.
    auto *left = new QVBoxLayout;
    left->addWidget(buildSiteFrame());
    auto *beside = new QHBoxLayout;
    beside->addWidget(buildAlertsFrame(), 1);
    beside->addWidget(m_fraCompare = new CompareFrame, 1);
    left->addLayout(beside);
    // What the request sends (its headers, login, certificate and POST
    // variables) has a page of its own beside the site, so that the editor
    // fits a low screen whatever its fonts.
    auto *sitePage = new QWidget;
    sitePage->setLayout(left);
    left->addStretch(1);
    auto *requestPage = new QWidget;
    auto *requestColumn = new QVBoxLayout(requestPage);
    requestColumn->addWidget(m_fraRequest = new RequestFrame);
    requestColumn->addWidget(buildPostVarsFrame(), 1);
    auto *pages = new QTabWidget;
    pages->setObjectName(QStringLiteral("editorPages"));
    pages->addTab(sitePage, QStringLiteral("Site"));
    pages->addTab(requestPage, QStringLiteral("Request"));
    // With a bearer token the user name goes nowhere.
    connect(m_fraRequest, &RequestFrame::authKindChanged, m_tUsername,
        [this](bool bearer) { m_tUsername->setEnabled(!bearer); });
    auto *columns = new QHBoxLayout(this);
    columns->addWidget(pages, 1);
    // Beside the pages the editor's buttons, and under them the site's
    // maintenance windows, which are stored as they change.
    auto *right = new QVBoxLayout;
    right->addWidget(buildControlFrame());
    right->addWidget(m_maintenance = new MaintenanceFrame(m_store), 1);
    columns->addLayout(right);
    // On the page, whose layout's minimum is what counts: the pages' own
    // height for a width is their preferred one, the variables' list at its
    // full length.
    keepMinimumHeightForWidth(*sitePage);

    // Load: at the main window's position, the interval list empty, the grid
    // at its header.
    m_lbInterval->clear();
    resetGrid1();
    // Room for three variables at the least; the editor opens as low as it
    // can be, for small screens, and inside the screen.
    keepRowsInSight(*m_grid1, 3);
    resize(minimumSizeHint() + QSize(40, 0));
    placeOnScreen(*this, owner.pos(), owner);

    nameControls({{this, "site"}, {m_fraSite, "fraSite"}, {m_tUrl, "tUrl"}, {m_tGet, "tGet"},
        {m_tPost, "tPost"}, {m_tOther, "tOther"}, {m_cboMethod, "cboMethod"},
        {m_tActive, "tActive"}, {m_lbInterval, "lbInterval"},
        {m_tUsername, "tUsername"}, {m_tPassword, "tPassword"}, {m_cEmail, "cEmail"},
        {m_tEmail, "tEmail"}, {m_pvName, "pvName"}, {m_pvValue, "pvValue"}, {m_grid1, "grid1"},
        {m_tTags, "tTags"}});
    giveDialogKeys(*this, findChild<QPushButton *>(QStringLiteral("btnOk")),
        findChild<QPushButton *>(QStringLiteral("btnCancel")));
}

site::~site()
{
    // Destroyed without being left (the program ends): an unsaved new site goes too.
    try {
        dropUnsavedNewSite();
    } catch (const std::exception &) {
        // The store is failing as the program ends; the site stays, inactive.
    }
}

QWidget *site::buildSiteFrame()
{
    m_fraSite = new QGroupBox(QStringLiteral("Site ID:"));
    m_tUrl = new QLineEdit(QStringLiteral("http://"));
    m_tGet = new QRadioButton(QStringLiteral("Get"));
    m_tPost = new QRadioButton(QStringLiteral("Post"));
    m_tOther = new QRadioButton(QStringLiteral("Other"));
    m_cboMethod = new QComboBox;
    for (const QString &other : otherMethods)
        m_cboMethod->addItem(other.toUpper(), other);
    m_cboMethod->setAccessibleName(QStringLiteral("Other method"));
    connect(m_cboMethod, &QComboBox::activated, m_tOther, [this] { m_tOther->setChecked(true); });
    auto *methods = new QButtonGroup(m_fraSite);
    methods->addButton(m_tGet);
    methods->addButton(m_tPost);
    methods->addButton(m_tOther);
    m_tActive = new QCheckBox(QStringLiteral("Active"));
    m_lbInterval = new QListWidget;
    m_lbInterval->setSelectionMode(QAbstractItemView::SingleSelection);
    showEntriesInOneRow(*m_lbInterval);
    m_lbInterval->installEventFilter(this);
    m_tUsername = new QLineEdit;
    m_tPassword = new QLineEdit;
    m_tPassword->setEchoMode(QLineEdit::Password);
    auto *btnVisit = new QPushButton(QStringLiteral("Visit"));
    btnVisit->setObjectName(QStringLiteral("btnVisit"));
    connect(btnVisit, &QPushButton::clicked, this, &site::visit);

    auto *method = new QHBoxLayout;
    method->addWidget(m_tGet);
    method->addWidget(m_tPost);
    method->addWidget(m_tOther);
    method->addWidget(m_cboMethod);
    method->addStretch();
    method->addWidget(m_tActive);
    auto *grid = new QGridLayout(m_fraSite);
    const auto addLabel = [grid](const QString &text, int row, QWidget *box) {
        grid->addWidget(buddyLabel(text, box), row, 0);
    };
    addLabel(QStringLiteral("Url"), 0, m_tUrl);
    grid->addWidget(m_tUrl, 0, 1);
    grid->addWidget(btnVisit, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Method")), 1, 0);
    grid->addLayout(method, 1, 1);
    addLabel(QStringLiteral("Interval ( in minutes )"), 2, m_lbInterval);
    grid->addWidget(m_lbInterval, 2, 1);
    // The credentials share a row, to keep the editor low enough for small screens.
    addLabel(QStringLiteral("Username"), 3, m_tUsername);
    auto *credentials = new QHBoxLayout;
    credentials->addWidget(m_tUsername, 1);
    credentials->addSpacing(6);
    credentials->addWidget(buddyLabel(QStringLiteral("Password"), m_tPassword));
    credentials->addWidget(m_tPassword, 1);
    grid->addLayout(credentials, 3, 1);
    // For an https server whose certificate no authority vouches for.
    m_certTrust = new CertificateTrustRow(m_store, m_idSite, *m_tUrl, this);
    m_certTrust->placeIn(*grid, 4);
    // Words to find the site by in the main window's filter.
    m_tTags = new QLineEdit;
    m_tTags->setPlaceholderText(QStringLiteral("separated by commas"));
    addLabel(QStringLiteral("Tags"), 5, m_tTags);
    grid->addWidget(m_tTags, 5, 1);
    return m_fraSite;
}

QWidget *site::buildAlertsFrame()
{
    auto *frame = new QGroupBox(QStringLiteral("Alerts"));
    m_cEmail = new QCheckBox(QStringLiteral("Email"));
    m_tEmail = new QLineEdit;
    m_tEmail->setAccessibleName(QStringLiteral("Email address"));
    auto *column = new QVBoxLayout(frame);
    auto *row = new QHBoxLayout;
    row->addWidget(m_cEmail);
    row->addWidget(m_tEmail, 1);
    column->addLayout(row);
    m_alertPolicy = new AlertPolicyFrame(frame);
    column->addWidget(m_alertPolicy);
    return frame;
}

QWidget *site::buildPostVarsFrame()
{
    auto *frame = new QGroupBox(QStringLiteral("HTTP Post Variables"));
    m_pvName = new QLineEdit(QStringLiteral("enter name here"));
    m_pvValue = new QLineEdit(QStringLiteral("enter value here"));
    m_pvName->setAccessibleName(QStringLiteral("Name"));
    m_pvValue->setAccessibleName(QStringLiteral("Value"));
    m_grid1 = new QTableWidget;
    m_grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid1->verticalHeader()->hide();
    m_grid1->viewport()->installEventFilter(this);
    m_grid1->installEventFilter(this);

    // Rows as high as their text.
    m_grid1->verticalHeader()->setDefaultSectionSize(m_grid1->fontMetrics().height() + 8);

    // The name and value boxes on one row, as wide as their first text at the
    // least, and both buttons under them: the frame shares its row with the
    // Request frame.
    const int boxWidth = m_pvValue->fontMetrics().horizontalAdvance(m_pvValue->text()) + 16;
    m_pvName->setMinimumWidth(boxWidth);
    m_pvValue->setMinimumWidth(boxWidth);
    auto *entry = new QHBoxLayout;
    entry->addWidget(m_pvName, 1);
    entry->addWidget(m_pvValue, 1);
    auto *buttons = new QHBoxLayout;
    connect(addButton(buttons, QStringLiteral("Add POST Variable"), "btnAddPostVar"),
        &QPushButton::clicked, this, [this] { guardAction(this, [this] { addPostVariable(); }); });
    connect(addButton(buttons, QStringLiteral("Clear POST Variables"), "btnClearPostVars"),
        &QPushButton::clicked, this, &site::resetGrid1);
    auto *column = new QVBoxLayout(frame);
    column->addLayout(entry);
    column->addLayout(buttons);
    column->addWidget(m_grid1, 1);
    return frame;
}

QWidget *site::buildControlFrame()
{
    auto *frame = new QGroupBox(QStringLiteral("Control"));
    auto *column = new QVBoxLayout(frame);
    connect(addButton(column, QStringLiteral("Counters"), "btnCounters"), &QPushButton::clicked,
        this, &site::openCountersDialog);
    connect(addButton(column, QStringLiteral("Content"), "btnContent"), &QPushButton::clicked, this,
        &site::openContentDialog);
    connect(addButton(column, QStringLiteral("Delete"), "btnDelete"), &QPushButton::clicked, this,
        &site::deleteSite);
    connect(addButton(column, QStringLiteral("Apply"), "btnApply"), &QPushButton::clicked, this,
        [this] { guardAction(this, [this] { saveSite(); }); });
    connect(addButton(column, QStringLiteral("OK"), "btnOk"), &QPushButton::clicked, this, [this] {
        bool saved = false;
        guardAction(this, [&] { saved = saveSite(); });
        if (saved)
            closeEditor();
    });
    connect(addButton(column, QStringLiteral("Cancel"), "btnCancel"), &QPushButton::clicked, this,
        &site::closeEditor);
    return frame;
}

void site::resetGrid1()
{
    m_grid1->clear();
    m_grid1->setRowCount(0);
    m_grid1->setColumnCount(2);
    m_grid1->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    for (int column = 0; column < 2; ++column)
        m_grid1->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Both columns share the grid's width equally, also when it is resized.
    m_grid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void site::populateMe()
{
    // An id below 1 stands for every site in the store's arrays: no site either.
    const std::optional<Site> stored = m_idSite < 1 ? std::nullopt : m_store.site(m_idSite);
    if (!stored) {
        MessageBox::information(this, QStringLiteral("This site no longer exists."));
        closeEditor();
        return;
    }
    m_record = *stored;

    m_tUsername->setText(m_record.userName);
    m_tPassword->setText(m_record.password);
    m_cEmail->setChecked(m_record.alertEmail);
    m_tEmail->setText(m_record.email);
    m_tTags->setText(m_record.tags);
    m_alertPolicy->load(m_record, m_store.sites());
    m_maintenance->showSite(m_record);
    fillIntervalList(m_record.interval);
    m_fraSite->setTitle(QStringLiteral("Site ID: ") + QString::number(m_record.id));
    m_tUrl->setText(m_record.url);
    if (m_unsavedNewSite) {
        // The address typed replaces the one New put in.
        m_tUrl->selectAll();
        m_tUrl->setFocus();
    }
    // Get for "get" and for anything the editor does not offer.
    const QString method = m_record.method.toLower();
    const bool post = method == QLatin1String("post");
    const int other = static_cast<int>(otherMethods.indexOf(method));
    (post ? m_tPost : other >= 0 ? m_tOther : m_tGet)->setChecked(true);
    m_cboMethod->setCurrentIndex(std::max(other, 0));
    m_fraRequest->load(m_record);
    // A new site is active once saved; until then the store keeps it out of the checks.
    m_tActive->setChecked(m_record.active || m_unsavedNewSite);
    QStringList pages;
    for (const QString &text :
        {m_store.getContentCompare(m_record.id), m_store.getContentRuntime(m_record.id)}) {
        if (!text.isEmpty() && !m::isFailureText(text) && !pages.contains(text))
            pages.append(text);
    }
    m_fraCompare->setPages(pages);
    m_fraCompare->setRule(m_record.compare);
    m_certTrust->load(m_record.trustedCert);
    fillPostVarGrid();
}

void site::fillIntervalList(qint16 interval)
{
    m_lbInterval->clear();
    m_lbInterval->addItems(intervalEntries);
    for (int row = 0; row < m_lbInterval->count(); ++row)
        m_lbInterval->item(row)->setTextAlignment(Qt::AlignCenter);
    const int row = static_cast<int>(intervalEntries.indexOf(QString::number(interval)));
    m_lbInterval->setCurrentRow(row); // -1 selects nothing
}

void site::fillPostVarGrid()
{
    resetGrid1();
    for (const PostVar &var : m_store.postVars(m_idSite))
        appendGridRow(var.name, var.value);
}

void site::appendGridRow(const QString &name, const QString &value)
{
    const int row = m_grid1->rowCount();
    m_grid1->insertRow(row);
    m_grid1->setItem(row, 0, new QTableWidgetItem(name));
    m_grid1->setItem(row, 1, new QTableWidgetItem(value));
}

void site::readControls()
{
    m_record.url = m_tUrl->text();
    m_record.method = m_tPost->isChecked() ? QStringLiteral("post")
        : m_tOther->isChecked()                ? m_cboMethod->currentData().toString()
                                               : QStringLiteral("get");
    m_record.active = m_tActive->isChecked();
    // With no entry selected (a stored interval that is none of the entries)
    // the site keeps the interval it was loaded with.
    if (const QList<QListWidgetItem *> selected = m_lbInterval->selectedItems();
        !selected.isEmpty())
        m_record.interval = static_cast<qint16>(selected.constFirst()->text().toInt());
    m_record.alertEmail = m_cEmail->isChecked();
    m_record.email = m_tEmail->text();
    m_alertPolicy->store(m_record);
    m_record.userName = m_tUsername->text();
    m_record.password = m_tPassword->text();
    m_record.compare = m_fraCompare->rule();
    m_record.tags = m_tTags->text().trimmed();
    m_fraRequest->store(m_record);
}

bool site::checkDependency()
{
    const QString loop = m_store.dependencyLoop(m_idSite, m_record.dependsOn);
    if (loop.isEmpty())
        return true;
    MessageBox::information(this, loop);
    return false;
}

bool site::checkAlertEmail()
{
    if (!m_cEmail->isChecked() || AlertDispatch::isEmail(m_tEmail->text()))
        return true;
    MessageBox::information(this, QStringLiteral("You must enter a valid email address."));
    m_tEmail->setFocus();
    return false;
}

bool site::saveSite()
{
    readControls();
    if (!checkAlertEmail() || !m_fraCompare->checkPattern() || !m_fraRequest->checkRequest()
        || !checkDependency())
        return false;
    m_record.id = m_idSite;
    m_store.saveSite(m_record);
    savePostVars();
    m_unsavedNewSite = false;
    Q_EMIT saved();
    return true;
}

void site::savePostVars()
{
    m_store.clearPostVars(m_idSite);
    for (int row = 0; row < m_grid1->rowCount(); ++row)
        m_store.addPostVars(m_idSite, m_grid1->item(row, 0)->text(), m_grid1->item(row, 1)->text());
}

void site::closeEditor()
{
    close(); // the close event does the leaving
}

void site::closeEvent(QCloseEvent *event)
{
    // The window's own close control leaves as Cancel does: nothing saved.
    m_left = true;
    hide();
    guardAction(this, [this] { dropUnsavedNewSite(); });
    Q_EMIT closed();
    event->accept();
}

void site::dropUnsavedNewSite()
{
    if (std::exchange(m_unsavedNewSite, false))
        m_store.deleteSite(m_idSite);
}

void site::addPostVariable()
{
    const QString name = m_pvName->text();
    const QString value = m_pvValue->text();
    appendGridRow(name, value);
    m_store.addPostVars(m_idSite, name, value);
}

bool site::eventFilter(QObject *watched, QEvent *event)
{
    // The interval row takes Up and Down as a list box does: the entry before, the one after.
    if (watched == m_lbInterval && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const int row = m_lbInterval->currentRow() + (key == Qt::Key_Up ? -1 : 1);
            if (row >= 0 && row < m_lbInterval->count())
                m_lbInterval->setCurrentRow(row);
            return true;
        }
    }
    // Return on a variable row opens that variable, as a press on it does.
    if (watched == m_grid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int row = m_grid1->currentRow();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && row >= 0) {
            guardAction(this, [&] { openPostVarDialog(row); });
            return true;
        }
    }
    // A press with any button on a variable row opens that variable.
    if (m_grid1 && watched == m_grid1->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const int row = m_grid1->rowAt(press->position().toPoint().y());
        if (row >= 0) {
            m_grid1->setCurrentCell(row, 0);
            guardAction(this, [&] { openPostVarDialog(row); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void site::openPostVarDialog(int row)
{
    const QString name = m_grid1->item(row, 0)->text();
    const QString value = m_grid1->item(row, 1)->text();
    const qint16 id = m_store.getIdPostVars(m_idSite, name, value);
    if (!m_postVarDialog) {
        m_postVarDialog = new newPostVar(m_store, *this);
        // Its own close control leads nowhere; its buttons lead back here.
        for (const auto said : {&newPostVar::saved, &newPostVar::deleted, &newPostVar::cancelled})
            connect(m_postVarDialog, said, this, &site::backFromPostVar);
    }
    m_postVarDialog->showVariable(id, name, value);
}

void site::backFromPostVar()
{
    guardAction(this, [this] { populateMe(); });
    show();
    activateWindow();
    repaint();
}

void site::openContentDialog()
{
    // The content dialog opens whether or not the save went through.
    guardAction(this, [this] { saveSite(); });
    auto *content = new frmContent(m_store, m_pageFetch, m_idSite, *this);
    guardAction(content, [content] { content->populateMe(); });
    content->show();
}

void site::showDifference()
{
    auto *content = new frmContent(m_store, m_pageFetch, m_idSite, *this);
    guardAction(content, [content] { content->populateMe(); });
    content->show();
    content->showDifference();
}

void site::siteRecorded(const Site &recorded)
{
    for (frmContent *content : findChildren<frmContent *>(Qt::FindDirectChildrenOnly))
        content->siteRecorded(recorded);
}

void site::openCountersDialog()
{
    auto *counters = new frmCounters(m_store, m_idSite, *this);
    counters->show();
}

void site::deleteSite()
{
    if (!MessageBox::question(this, deleteQuestion()))
        return;
    bool deleted = false;
    guardAction(this, [&] {
        m_store.deleteSite(m_idSite);
        deleted = true;
        m_unsavedNewSite = false;
    });
    if (deleted)
        closeEditor();
}

QString site::deleteQuestion()
{
    return QStringLiteral("Do You Want To Delete This Site?");
}

void site::visit()
{
    m_alerts.openFileFromSystem(m_tUrl->text().trimmed());
}

} // namespace sentrel
