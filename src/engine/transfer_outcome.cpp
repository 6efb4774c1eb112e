#include "engine/transfer_outcome.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace sentrel {

namespace {

// The errors Qt Network derives from a 4xx or 5xx status: the answer itself
// arrived, and its body is the page.
bool isStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

int statusOf(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

bool isWholeAnswer(const QNetworkReply &reply)
{
    if (reply.url().isLocalFile())
        return reply.error() == QNetworkReply::NoError;
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    return reply.error() == QNetworkReply::NoError
        || (statusOf(reply) >= 400 && isStatusError(reply.error()));
}

QString failureText(const QNetworkReply &reply)
{
    const int status = statusOf(reply);
    if (reply.error() == QNetworkReply::RemoteHostClosedError && status > 0)
        return QStringLiteral("The connection closed before the whole page arrived");
    if (reply.error() == QNetworkReply::ProtocolUnknownError && status >= 300 && status < 400)
        return QStringLiteral("The page redirects to an address that is not http or https");
    return reply.errorString();
}

QString timeoutText(int seconds)
{
    return seconds == 1 ? QStringLiteral("The request timed out after 1 second")
                        : QStringLiteral("The request timed out after %1 seconds").arg(seconds);
}

} // namespace sentrel
