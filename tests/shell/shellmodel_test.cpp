// The compact counters name today's date: they follow the clock as well as the document.

#include "service/time.h"
#include "shell/root/shellmodel.h"
#include "tests/support/pagefixture.h"

#include <QSignalSpy>

namespace {

class ShellCounters : public PageFixture {};

QString today(const ShellModel &m) { return m.home().value(QStringLiteral("today")).toString(); }
QStringList texts(const ShellModel &m)
{
    QStringList out;
    for (const QVariant &e : m.notifications())
        out << e.toMap().value(QStringLiteral("text")).toString();
    return out;
}

} // namespace

TEST_F(ShellCounters, RecountAfterMidnightWithoutAChange)
{
    dates::ScopedClock clock0(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 30), Qt::UTC));
    signedIn(R"({"version":1,"lessons":[{"id":1,"date":"2026-12-16"}]})");
    ShellModel model;
    model.setApp(app.get());
    QSignalSpy counts(&model, &ShellModel::countsChanged);
    ASSERT_EQ(today(model), "0");
    ASSERT_EQ(texts(model), QStringList{"Завтра уроков: 1"});

    clock.advance(60 * 1000);   // still the same day: nothing to tell the views
    EXPECT_EQ(counts.count(), 0);

    dates::setNow(QDateTime(QDate(2026, 12, 16), QTime(0, 0, 40), Qt::UTC));
    clock.advance(60 * 1000);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(today(model), "1");
    EXPECT_EQ(texts(model), QStringList{"Сегодня уроков: 1"});
    EXPECT_EQ(model.badge(), "1");
}
