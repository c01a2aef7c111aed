#pragma once
// Demo studios: realistic, deterministic (the same seed and day give the same studio)
// data for a first look, screenshots and benchmarks. Russian names and phones, tags,
// three rooms, two groups, weekly lessons over the last two months and the next month
// with a mix of held, cancelled and paid ones, leads in every stage and a month of
// income and expenses.

#include "service/json/value.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kavri::server {
class Storage;
}

namespace kavri::server::demo {

enum class Size {
    Small,   // about 25 students
    Large,   // 5,000 students, 100,000 lessons, 2,000 leads, 5,000 transactions
};

// "small" or "large".
std::optional<Size> sizeFromName(const QString &name);

// The account document of a demo studio, dated around `today` (a UTC date).
json::Value generateStudio(Size size, quint32 seed, QDate today);

// Registers an owner account (login, password, e-mail "{login}@demo.invalid") whose
// studio holds generateStudio(size, seed, today). Use it on the thread that owns the
// storage (AccountService::createDemoAccount does that for a running service).
bool seedStudio(Storage &storage, const QString &login, const QString &password, Size size,
                quint32 seed, QDate today, QString *error);

} // namespace kavri::server::demo
