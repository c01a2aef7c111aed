// The account at the size of a large studio: text round trips, readers and a change.

#include "bench/largedoc.h"
#include "service/document/accountdocument.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

// Generating and writing the big account is costly, so the suite does it once and the tests share
// the result. They must treat both objects as read-only, or the outcome would depend on their
// order.
class LargeDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_value = new json::Value(largedoc::generate());
        s_text = new QByteArray(json::stringify(*s_value));
    }
    static void TearDownTestSuite()
    {
        delete s_value;
        delete s_text;
    }
    static json::Value *s_value;
    static QByteArray *s_text;
};

json::Value *LargeDocument::s_value = nullptr;
QByteArray *LargeDocument::s_text = nullptr;

TEST_F(LargeDocument, IsTheSameOnEveryRun)
{
    // Compares a second generation with the shared text; a generator that used a random seed or
    // the clock would fail here.
    EXPECT_EQ(json::stringify(largedoc::generate()), *s_text);
}

TEST_F(LargeDocument, TextRoundTripsByteForByte)
{
    json::ParseError err;
    const auto parsed = json::parse(*s_text, &err);
    ASSERT_TRUE(parsed) << err.message.toStdString();
    EXPECT_EQ(*parsed, *s_value);
    EXPECT_EQ(json::stringify(*parsed), *s_text);

    const QByteArray pretty = json::stringifyPretty(*s_value);
    const auto fromPretty = json::parse(pretty);
    ASSERT_TRUE(fromPretty);
    EXPECT_EQ(json::stringifyPretty(*fromPretty), pretty);
    // A small parse between two large ones (the parser's buffers are reused).
    EXPECT_EQ(json::stringify(*json::parse(std::string_view("[1]"))), QByteArray("[1]"));
    // Parses the large text again after the tiny one, so leftovers or a wrong size in a reused
    // buffer would show up as a different value.
    EXPECT_EQ(*json::parse(*s_text), *s_value);
}

TEST_F(LargeDocument, ReadsEveryRecordWithUniqueIds)
{
    const AccountDocument doc = AccountDocument::fromServiceReply(*json::parse(*s_text));
    EXPECT_EQ(doc.students().size(), 5000u);
    EXPECT_EQ(doc.lessons().size(), 100000u);
    EXPECT_EQ(doc.leads().size(), 2000u);
    EXPECT_EQ(doc.transactions().size(), 5000u);
    std::unordered_set<qint64> ids;
    std::size_t records = 0;
    for (RecordList list : {RecordList::Students, RecordList::Lessons, RecordList::Rooms, RecordList::Groups,
                            RecordList::Leads, RecordList::Transactions}) {
        for (const json::Value &r : doc.list(list)) {
            ids.insert(record::id(r));
            ++records;
        }
    }
    // A set drops duplicates, so the two counts match just when no id occurs twice, even across
    // different lists.
    EXPECT_EQ(ids.size(), records);
    // The next id must lie exactly one above the highest in use, or a new record could collide
    // with an old one.
    EXPECT_EQ(doc.highestRecordId() + 1, doc.nextId());
    for (const Lesson &l : doc.lessons()) {
        // Fatal checks inside the loop stop at the first bad lesson instead of reporting up to
        // 100,000 of them.
        ASSERT_FALSE(l.date.isEmpty());
        ASSERT_TRUE(l.studentId != 0 || l.groupId);
    }
}

TEST_F(LargeDocument, OneLessonChangeTouchesOnlyThatLesson)
{
    const AccountDocument doc = AccountDocument::fromServiceReply(*json::parse(*s_text));
    // Takes a lesson from the middle of the list, so both its earlier and later neighbours are
    // checked.
    const qint64 id = record::id(doc.list(RecordList::Lessons)[50000]);
    const AccountDocument next = doc.setRecordFields(RecordList::Lessons, id, {{QStringLiteral("status"), json::Value("done")}});
    const auto &before = doc.list(RecordList::Lessons);
    const auto &after = next.list(RecordList::Lessons);
    ASSERT_EQ(before.size(), after.size());
    std::size_t changed = 0;
    // Shared storage proves that a lesson was not copied, which comparing values could not show.
    // The one entry without it is the edited lesson.
    for (std::size_t i = 0; i < before.size(); ++i)
        changed += after[i].sharesStorageWith(before[i]) ? 0 : 1;
    EXPECT_EQ(changed, 1u);
    EXPECT_EQ(Lesson::read(*next.record(RecordList::Lessons, id)).status, QStringLiteral("done"));
    EXPECT_TRUE(next.member(u"students").sharesStorageWith(doc.member(u"students")));
    // The changed document must also survive being written and read again.
    EXPECT_EQ(AccountDocument::fromServiceReply(*json::parse(next.toJson())), next);
}

} // namespace
