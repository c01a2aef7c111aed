#pragma once
// The service's diagnostic category ("kavri.server"). Never log a body, a password, a
// token or a reset code.
#include <QLoggingCategory>

namespace kavri::server {
Q_DECLARE_LOGGING_CATEGORY(lcServer)
}
