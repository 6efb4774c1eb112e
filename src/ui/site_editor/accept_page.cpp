/*
 * Turns the text the last check stored for a site into its reference text, after ruling out an
 * empty or failed page and asking the user.
 */
#include "ui/site_editor/accept_page.h"

#include "store/store.h"
#include "ui/widgets/message_box.h"

namespace sentrel {

QString acceptPageQuestion()
{
    return QStringLiteral("Make the page the last check fetched the reference text of this site?");
}

std::optional<QString> acceptLastPage(QWidget *parent, m &store, qint16 idSite)
{
    const QString page = store.getContentRuntime(idSite);
    if (page.isEmpty()) {
        MessageBox::information(
            parent, QStringLiteral("No check has fetched this site's page yet."));
        return std::nullopt;
    }
    // Tested before the question, so that a failure text is not offered as a page and cannot
    // become the reference.
    if (m::isFailureText(page)) {
        MessageBox::information(
            parent, QStringLiteral("The last check of this site got no page to accept."));
        return std::nullopt;
    }
    if (!MessageBox::question(parent, acceptPageQuestion()))
        return std::nullopt;
    store.updateContentCompare(idSite, page);
    return page;
}

} // namespace sentrel
