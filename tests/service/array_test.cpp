// The persistent array against a plain vector: every edit gives the same values in the
// same order, earlier copies never change, and two versions of a long array share all
// but the chunks an edit touched.

#include "service/json/value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

namespace {

using json::Array;
using json::Value;

// Records with their own storage, so that sharing can be seen, and numbers among them.
Value item(int n)
{
    if (n % 3 == 0)
        return Value(n);
    return Value::object({{QStringLiteral("id"), Value(n)}});
}

void expectSame(const Array &got, const std::vector<Value> &want, const char *what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    std::size_t i = 0;
    for (const Value &v : got) {
        ASSERT_TRUE(v == want[i]) << what << " at " << i << " (iterating)";
        ++i;
    }
    ASSERT_EQ(i, want.size()) << what;
    for (std::size_t k = 0; k < want.size(); k += 1 + k / 7)
        ASSERT_TRUE(got[k] == want[k]) << what << " at " << k << " (indexing)";
    if (!want.empty()) {
        ASSERT_TRUE(got.back() == want.back()) << what;
        // Backwards and by jumps, as algorithms on random-access iterators walk.
        auto it = got.end();
        for (std::size_t k = want.size(); k-- > 0 && k + 200 > want.size();)
            ASSERT_TRUE(*--it == want[k]) << what << " at " << k << " (backwards)";
        const std::size_t mid = want.size() / 2;
        ASSERT_TRUE(*(got.begin() + std::ptrdiff_t(mid)) == want[mid]) << what;
        ASSERT_EQ(std::size_t(got.end() - got.begin()), want.size()) << what;
    }
}

struct Scenario {
    const char *name;
    int initial;   // values pushed first
    int steps;
    int maxInsert; // values a splice inserts at most
};

class ArrayEdits : public ::testing::TestWithParam<Scenario> {};

TEST_P(ArrayEdits, MatchAVectorAndLeaveCopiesAlone)
{
    const Scenario s = GetParam();
    std::mt19937 rng(11);
    Array array;
    std::vector<Value> model;
    int next = 0;
    for (int k = 0; k < s.initial; ++k) {
        array.push_back(item(next));
        model.push_back(item(next++));
    }
    expectSame(array, model, "after building");

    std::vector<std::pair<Array, std::vector<Value>>> snapshots;
    for (int step = 0; step < s.steps; ++step) {
        if (step % 25 == 0)
            snapshots.emplace_back(array, model);
        const std::size_t n = model.size();
        switch (rng() % 5) {
        case 0: {
            array.push_back(item(next));
            model.push_back(item(next++));
            break;
        }
        case 1:
            if (n > 0) {
                const std::size_t i = rng() % n;
                array.set(i, item(next));
                model[i] = item(next++);
            }
            break;
        case 2:
        case 3: {
            const std::size_t at = n ? rng() % (n + 1) : 0;
            const std::size_t removed = at < n ? rng() % std::min<std::size_t>(n - at + 1, 300) : 0;
            std::vector<Value> inserted;
            const int count = int(rng() % std::uint32_t(s.maxInsert + 1));
            for (int k = 0; k < count; ++k)
                inserted.push_back(item(next++));
            array.splice(at, removed, inserted);
            model.erase(model.begin() + std::ptrdiff_t(at), model.begin() + std::ptrdiff_t(at + removed));
            model.insert(model.begin() + std::ptrdiff_t(at), inserted.begin(), inserted.end());
            break;
        }
        case 4:
            if (n > 0) {
                const std::size_t at = rng() % n;
                array.insert(at, item(next));
                model.insert(model.begin() + std::ptrdiff_t(at), item(next++));
                array.erase(n / 2);
                model.erase(model.begin() + std::ptrdiff_t(n / 2));
            }
            break;
        }
        expectSame(array, model, "after an edit");
        if (::testing::Test::HasFatalFailure())
            return;
    }
    for (const auto &[copy, values] : snapshots)
        expectSame(copy, values, "an earlier copy");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ArrayEdits,
    ::testing::Values(Scenario{"short", 0, 300, 3}, Scenario{"one_leaf_to_many", 50, 300, 40},
                      Scenario{"three_levels", 9000, 200, 2000}, Scenario{"emptied_and_refilled", 500, 400, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// How many values of `b` lie outside the stretches it shares with `a`, after checking that
// the stretches are in order and really are the same stored values.
std::size_t unshared(const Array &a, const Array &b)
{
    std::size_t covered = 0, endA = 0, endB = 0;
    for (const Array::Run &r : Array::sharedRuns(a, b)) {
        EXPECT_GE(r.fromA, endA);
        EXPECT_GE(r.fromB, endB);
        EXPECT_LE(r.fromA + r.count, a.size());
        EXPECT_LE(r.fromB + r.count, b.size());
        for (std::size_t k = 0; k < r.count; k += 1 + k / 3)
            EXPECT_EQ(&a[r.fromA + k], &b[r.fromB + k]);
        endA = r.fromA + r.count;
        endB = r.fromB + r.count;
        covered += r.count;
    }
    return b.size() - covered;
}

TEST(Array, VersionsShareAllButTheChunksAnEditTouched)
{
    Array base;
    for (int k = 0; k < 100'000; ++k)
        base.push_back(item(k));

    Array changed = base;
    changed.set(50'000, item(-1));
    EXPECT_LE(unshared(base, changed), 64u);
    EXPECT_TRUE(changed[49'999].sharesStorageWith(base[49'999]));

    Array fewer = base;
    fewer.erase(30'000, 5);
    fewer.erase(70'000);
    EXPECT_LE(unshared(base, fewer), 4 * 64u);

    Array more = base;
    for (int k = 0; k < 52; ++k)
        more.push_back(item(200'000 + k));
    more.insert(10, item(-2));
    EXPECT_LE(unshared(base, more), 52 + 3 * 64u);

    // Arrays built apart share nothing, and equal ones still compare equal.
    Array apart;
    for (int k = 0; k < 100'000; ++k)
        apart.push_back(base[std::size_t(k)]);
    EXPECT_EQ(unshared(base, apart), apart.size()) << "the records are shared, the chunks are not";
    EXPECT_TRUE(apart == base);
    EXPECT_FALSE(changed == base);
    EXPECT_FALSE(fewer == base);
}

TEST(Array, EmptyStoredArraysKeepTheirOwnIdentity)
{
    const Value a = Value::array(), b = Value::array();
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.sharesStorageWith(b));
    const Value copy = a;
    EXPECT_TRUE(copy.sharesStorageWith(a));
    Array emptied{Value(1), Value(2)};
    emptied.erase(0, 2);
    EXPECT_TRUE(emptied.empty());
    EXPECT_EQ(json::stringify(Value(emptied)), QByteArray("[]"));
    EXPECT_THROW((void)emptied.at(0), std::out_of_range);
}

// A weak reference sees the array while someone holds it and never a changed one: an
// array that is weakly referenced is copied before a change even when it is unshared.
TEST(Array, WeakReferencesSeeOnlyArraysStillHeld)
{
    Array held;
    held.reserve(8);   // room to grow in place
    for (int k = 1; k <= 3; ++k)
        held.push_back(Value(k));
    const Array::Weak weak(held);
    EXPECT_EQ(weak.lock().size(), 3u);
    EXPECT_EQ(weak.lock().storage(), held.storage());

    held.push_back(Value(4));
    EXPECT_TRUE(weak.expired()) << "the array it named was changed in place";
    EXPECT_EQ(weak.lock().storage(), nullptr);
    EXPECT_EQ(held.size(), 4u);

    std::optional<Value> value = Value(held);
    const Array::Weak copy = Array::Weak((*value).toArray());
    value.reset();
    EXPECT_FALSE(copy.expired()) << "`held` still holds the values";
    held.clear();
    EXPECT_TRUE(copy.expired());
}

} // namespace
