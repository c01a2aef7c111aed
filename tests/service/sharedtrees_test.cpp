#include "service/json/sharedtrees.h"

#include <gtest/gtest.h>

#include <optional>

using json::Value;

namespace {

const QByteArray kText = R"({"version": 4, "next_id": 9,
    "students": [{"id": 1, "name": "Анна"}, {"id": 2, "name": "Борис"}],
    "lessons": [{"id": 3, "student_id": 1, "status": "done"}],
    "settings": {"reminders": true}})";

Value parsed(const QByteArray &text)
{
    return json::parse(text).value_or(Value());
}

class SharedTrees : public ::testing::Test {
protected:
    void SetUp() override { json::sharedtrees::enable(true); }
    void TearDown() override { json::sharedtrees::enable(false); }
};

// The reader's copy of an offered document: each equal list or record is the offered one,
// one that differs stays the reader's own, and the reader's values are unchanged.
TEST_F(SharedTrees, EqualListsComeFromTheOfferAndTheRestStaysOwn)
{
    const Value held = parsed(kText);
    json::sharedtrees::offer(held);
    QByteArray changed = kText;
    changed.replace(R"("status": "done")", R"("status": "cancelled")");
    const Value own = parsed(changed);

    const Value read = json::sharedtrees::adopt(own);

    EXPECT_EQ(read, own);
    EXPECT_TRUE(read["students"].sharesStorageWith(held["students"]));
    EXPECT_TRUE(read["settings"].sharesStorageWith(held["settings"]));
    EXPECT_FALSE(read["lessons"].sharesStorageWith(held["lessons"]));
    EXPECT_TRUE(read["lessons"].sharesStorageWith(own["lessons"]));
}

// Nothing is shared once the holder let its tree go, nor when sharing is off; an offer
// never keeps a tree alive by itself.
TEST_F(SharedTrees, NothingComesFromATreeLetGoOrWhenOff)
{
    std::optional<Value> held = parsed(kText);
    json::sharedtrees::offer(*held);
    const json::Array::Weak students((*held)["students"].toArray());
    const json::Object::Weak settings((*held)["settings"]);
    EXPECT_TRUE(settings.lock().sharesStorageWith((*held)["settings"]));
    held.reset();
    EXPECT_TRUE(students.expired());
    EXPECT_TRUE(settings.lock().isNull());
    const Value own = parsed(kText);
    EXPECT_TRUE(json::sharedtrees::adopt(own).sharesStorageWith(own));

    const Value again = parsed(kText);
    json::sharedtrees::offer(again);
    json::sharedtrees::enable(false);
    EXPECT_FALSE(json::sharedtrees::adopt(own)["students"].sharesStorageWith(again["students"]));
}

// A handed-over answer is taken once under its own tag, never under another, and not
// at all when sharing is off.
TEST_F(SharedTrees, AHandedAnswerIsTakenOnceUnderItsTag)
{
    const Value answer = parsed(kText);
    const QByteArray tag = json::sharedtrees::handOver(answer);
    ASSERT_EQ(tag.size(), 32);
    EXPECT_FALSE(json::sharedtrees::take("0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(json::sharedtrees::take({}));
    const std::optional<Value> taken = json::sharedtrees::take(tag);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->sharesStorageWith(answer));
    EXPECT_FALSE(json::sharedtrees::take(tag));

    const QByteArray older = json::sharedtrees::handOver(answer);
    const QByteArray newer = json::sharedtrees::handOver(parsed(R"({"version": 5})"));
    EXPECT_NE(older, newer);
    EXPECT_FALSE(json::sharedtrees::take(older));   // only the latest is kept
    json::sharedtrees::enable(false);
    EXPECT_TRUE(json::sharedtrees::handOver(answer).isEmpty());
    EXPECT_FALSE(json::sharedtrees::take(newer));
}

} // namespace
