#pragma once

#include <QString>

namespace sentrel {

// The machine's host name, as mail and alert templates name it.
QString localHostName();
// The IPv4 address of the interface that carries traffic out: the first one that
// is up and not loopback, 127.0.0.1 when there is none.
QString localIpAddress();

} // namespace sentrel
