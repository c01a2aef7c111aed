// The month's lesson income and report counted ahead on their own thread: kept for the
// document they were counted from, and only while it is still the studio's.

#include "business/finance/finance.h"
#include "business/reports/reports.h"
#include "host/app/keptahead.h"
#include "service/document/keptresults.h"
#include "tests/support/pagefixture.h"

namespace {

// Only lesson 2 counts towards the March income: lesson 3 is unpaid and lesson 4 falls in April.
// That gives 1500; marking lesson 3 paid gives 1500 + 900 = 2400, and a count that ignored the
// month would be 700 too high.
const char *const kDoc = R"({"students":[{"id":1,"name":"Анна","balance":3}],
    "lessons":[{"id":2,"student_id":1,"date":"2026-03-05","time":"10:00","status":"done","paid":true,"price":1500},
               {"id":3,"student_id":1,"date":"2026-03-06","time":"10:00","status":"done","paid":false,"price":900},
               {"id":4,"student_id":1,"date":"2026-04-01","time":"10:00","status":"done","paid":true,"price":700}],
    "version":3,"next_id":5})";
const QString kMonth = QStringLiteral("2026-03");

class Ahead : public PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        // Kept results are reached through static kept() calls and outlive a test, so one left by
        // an earlier test could make holds() true here.
        kept::forgetAll();
    }
    void TearDown() override
    {
        // Destroyed before the base fixture tears down, because it was given the session pointer
        // and the clock's factory.
        ahead.reset();
        kept::forgetAll();
        PageFixture::TearDown();
    }
    void start() { ahead.emplace(session.get(), [] { return kMonth; }, clock.factory()); }
    // True only when both results are held, each under its own key: the income under the lessons
    // member, the report under the whole document. False means that at least one is missing.
    bool keptForNow() const
    {
        const AccountDocument &now = session->document();
        return finance::LessonIncome::kept().holds(now.member(u"lessons"), kMonth)
            && reports::KeptView::kept().holds(now, kMonth);
    }

    std::optional<KeptAhead> ahead;
};

TEST_F(Ahead, TheLoadedMonthIsCountedAMomentLaterAndIsWhatThePagesWouldCount)
{
    signedIn(kDoc);
    start();
    // Waiting before the clock moves shows that nothing is kept until delayMs has passed.
    ahead->waitForDone();
    EXPECT_FALSE(keptForNow());
    clock.advance(KeptAhead::delayMs);
    ahead->waitForDone();
    ASSERT_TRUE(keptForNow());
    const AccountDocument &doc = session->document();
    EXPECT_EQ(finance::LessonIncome::kept().of(doc.member(u"lessons"), kMonth), 1500);
    EXPECT_EQ(finance::LessonIncome::kept().of(doc.member(u"lessons"), kMonth), finance::totals(doc, kMonth).lessonIncome);
    const reports::View fresh = reports::derive(doc, kMonth);
    EXPECT_EQ(reports::KeptView::kept().of(doc, kMonth).rows, fresh.rows);
}

TEST_F(Ahead, ACountOvertakenByAChangeIsDroppedAndTheChangeCountedInItsTurn)
{
    signedIn(kDoc);
    start();
    clock.advance(KeptAhead::delayMs);
    // The count is under way (or done, not yet handed over) when the studio changes.
    const AccountDocument next = session->document().setRecordFields(
        RecordList::Lessons, 3, {{QStringLiteral("paid"), json::Value(true)}});
    // The update comes after the delay has run out but before waitForDone, so the count then
    // finished belongs to the old document; the new one needs a delay of its own.
    session->update(next);
    ahead->waitForDone();
    EXPECT_FALSE(keptForNow());
    clock.advance(KeptAhead::delayMs);
    ahead->waitForDone();
    ASSERT_TRUE(keptForNow());
    EXPECT_EQ(finance::LessonIncome::kept().of(session->document().member(u"lessons"), kMonth), 2400);
}

TEST_F(Ahead, NothingOfAStudioSignedOutOfIsKept)
{
    signedIn(kDoc);
    // Taken before the sign-out, since keptForNow() reads the session's document and there is none
    // afterwards.
    const json::Value lessons = session->document().member(u"lessons");
    start();
    clock.advance(KeptAhead::delayMs);
    session->signOut();
    ASSERT_FALSE(session->hasDocument());
    ahead->waitForDone();
    clock.advance(KeptAhead::delayMs);
    ahead->waitForDone();
    EXPECT_FALSE(finance::LessonIncome::kept().holds(lessons, kMonth));
}

} // namespace
