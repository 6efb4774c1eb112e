#pragma once

#include <QString>

class QNetworkReply;

namespace sentrel {

// How a finished transfer ended, as the check sees it.

// A whole answer came: a file that could be read; a server's answer with its
// whole body, whatever its status. Not so for a body cut short or reset, a
// broken chunked body, a redirect loop or a redirect away from http and https.
bool isWholeAnswer(const QNetworkReply &reply);

// Why a transfer that brought no whole answer failed, in the user's terms.
QString failureText(const QNetworkReply &reply);

// "The request timed out after N seconds", in the singular for 1.
QString timeoutText(int seconds);

} // namespace sentrel
