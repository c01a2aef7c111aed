#pragma once
// The service's two public pages (offer and privacy), short Russian HTML in UTF-8.
#include <QByteArray>
#include <QString>

namespace kavri::server::pages {
// "/offer.html" or "/privacy.html"; empty for any other path.
QByteArray page(const QString &path);
}
