/*
 * Pins down the JSON library: the exact bytes it writes, the texts it accepts or refuses, its
 * error messages, and how values behave when read, edited, compared and shared. Fixture files and
 * tables hold expected output that follows JavaScript's JSON.stringify, and most checks go through
 * text, parsing an input and comparing what is written back. The parsed() helper serves inputs
 * that must be valid, while tests of refusal call json::parse directly. The tests share no mutable
 * state of their own, so each can run alone, given the fixture directory compiled in through
 * KAVRI_FIXTURES.
 */
#include "service/json/value.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

using json::Value;

namespace {

// A file that cannot be opened gives empty bytes, not a failure of its own. The caller notices:
// one fixture test asserts that its texts are not empty, and in the other parsed() fails on the
// empty text.
QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(KAVRI_FIXTURES "/json/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failure the
// test goes on with a null value, so later mismatches in the same test may only be echoes of the
// first. The message shows at most 200 bytes of the text.
Value parsed(const QByteArray &text)
{
    json::ParseError err;
    auto v = json::parse(text, &err);
    EXPECT_TRUE(v.has_value()) << err.message.toStdString() << " in " << text.left(200).toStdString();
    return v.value_or(Value());
}

// --- Text against JSON.stringify's output for the same input -----------------------

class JsonFixture : public ::testing::TestWithParam<const char *> {};

TEST_P(JsonFixture, WritesAsJavaScriptDoes)
{
    const QString base = QString::fromLatin1(GetParam());
    const QByteArray input = fixture(base + ".input.json");
    const QByteArray compact = fixture(base + ".compact.json");
    const QByteArray pretty = fixture(base + ".pretty.json");
    ASSERT_FALSE(input.isEmpty());
    ASSERT_FALSE(compact.isEmpty());

    const Value v = parsed(input);
    EXPECT_EQ(json::stringify(v).toStdString(), compact.toStdString());
    EXPECT_EQ(json::stringifyPretty(v).toStdString(), pretty.toStdString());
}

// Starts from the expected outputs instead of the raw input: text already in the written form must
// come back unchanged, byte for byte, in both layouts.
TEST_P(JsonFixture, RoundTripIsByteIdentical)
{
    const QString base = QString::fromLatin1(GetParam());
    const QByteArray compact = fixture(base + ".compact.json");
    const QByteArray pretty = fixture(base + ".pretty.json");
    EXPECT_EQ(json::stringify(parsed(compact)), compact);
    EXPECT_EQ(json::stringifyPretty(parsed(pretty)), pretty);
    // Pretty and compact text of the same value read back as equal values.
    EXPECT_EQ(parsed(compact), parsed(pretty));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JsonFixture,
                         ::testing::Values("numbers", "strings", "nested", "document", "beyond"));

// --- Numbers -------------------------------------------------------------------------

struct NumberCase {
    double value;
    const char *text;
};

class NumberText : public ::testing::TestWithParam<NumberCase> {};

// Each row goes through the bare number function and through stringify, so the two cannot drift
// apart. This includes NaN and the infinities, for which both must give "null".
TEST_P(NumberText, FollowsNumberToString)
{
    EXPECT_EQ(json::numberToString(GetParam().value).toStdString(), GetParam().text);
    EXPECT_EQ(json::stringify(Value(GetParam().value)).toStdString(), GetParam().text);
}

// The rows sit on both sides of each change of notation: 1e20 is written in full and 1e21 with an
// exponent, 0.000001 in full and 1e-7 with an exponent. Negative zero loses its sign.
// 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal itself is already
// 9007199254740992. The last finite rows are the smallest and largest positive doubles.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberText,
    ::testing::Values(NumberCase{0, "0"}, NumberCase{-0.0, "0"}, NumberCase{5, "5"},
                      NumberCase{-2, "-2"}, NumberCase{1500.5, "1500.5"},
                      NumberCase{0.1 + 0.2, "0.30000000000000004"},
                      NumberCase{1e20, "100000000000000000000"}, NumberCase{1e21, "1e+21"},
                      NumberCase{-1e21, "-1e+21"}, NumberCase{1.5e21, "1.5e+21"},
                      NumberCase{1e-6, "0.000001"}, NumberCase{1.25e-6, "0.00000125"},
                      NumberCase{1e-7, "1e-7"}, NumberCase{-1.5e-7, "-1.5e-7"},
                      NumberCase{123456789012.25, "123456789012.25"},
                      NumberCase{999999999999999, "999999999999999"}, NumberCase{-999999999999999, "-999999999999999"},
                      NumberCase{1e15, "1000000000000000"}, NumberCase{9007199254740993.0, "9007199254740992"},
                      NumberCase{1.2345678901234568e20, "123456789012345680000"},
                      NumberCase{5e-324, "5e-324"},
                      NumberCase{1.7976931348623157e308, "1.7976931348623157e+308"},
                      NumberCase{std::numeric_limits<double>::quiet_NaN(), "null"},
                      NumberCase{std::numeric_limits<double>::infinity(), "null"},
                      NumberCase{-std::numeric_limits<double>::infinity(), "null"}));

// --- Strings -------------------------------------------------------------------------

// Every character that needs care, at every place of texts around the writer's 8-unit
// blocks: the text reads back as it was, and only escapes and UTF-8 are written.
TEST(JsonString, SpecialCharactersAtEveryPlaceRoundTrip)
{
    // The emoji takes two UTF-16 units, so a block edge can fall between its halves. The lone
    // surrogate 0xD800 has no valid UTF-8 form and can only survive as an escape.
    const QString specials[] = {u"\""_qs, u"\\"_qs, u"\n"_qs, QString(QChar(1)), QString(QChar(0x1F)), u"я"_qs,
                                QString(QChar(0x7F)), QString(QChar(0x2028)), u"😀"_qs, QString(QChar(0xD800))};
    // Lengths 0 to 20 with every insertion point make 231 positions, each tried with all ten
    // specials, which reaches past two full blocks of 8 units.
    for (int length = 0; length <= 20; ++length) {
        for (int at = 0; at <= length; ++at) {
            for (const QString &special : specials) {
                QString text(length, u'a');
                text.insert(at, special);
                const QByteArray written = json::stringify(Value(text));
                // A raw control character in the output would be below 0x20. The cast matters
                // where char is signed: there the bytes of UTF-8 letters would be negative and
                // fail the check.
                for (char ch : written)
                    ASSERT_GE(static_cast<unsigned char>(ch), 0x20) << written.toStdString();
                const auto back = json::parse(written);
                ASSERT_TRUE(back) << written.toStdString();
                ASSERT_EQ(back->toString(), text) << written.toStdString();
            }
        }
    }
    // The quote is the ninth character, directly after a full block of eight. Spelling out the
    // result also catches a writer and parser that are wrong in matching ways, which a round trip
    // would miss.
    EXPECT_EQ(json::stringify(Value(u"abcdefgh\"ij\\k\tl"_qs)), QByteArray(R"("abcdefgh\"ij\\k\tl")"));
}

// --- Parse errors --------------------------------------------------------------------

class ParseFailure : public ::testing::TestWithParam<std::string> {};

TEST_P(ParseFailure, GivesAReadableMessage)
{
    json::ParseError err;
    EXPECT_FALSE(json::parse(std::string_view(GetParam()), &err).has_value());
    EXPECT_FALSE(err.message.isEmpty());
    // Without an error out-parameter it fails quietly too.
    EXPECT_FALSE(json::parse(std::string_view(GetParam())).has_value());
}

// Several rows begin with a complete value, such as "[1] [2]", "{} 2" and "[1]x": anything but
// white space after it must fail the whole text. The "\there" row holds a real tab byte inside a
// string, and the last two hold bytes that are not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(Table, ParseFailure,
                         ::testing::Values("", "   ", "{", "[1,2", "{\"a\":}", "{\"a\" 1}",
                                           "[1,]", "{\"a\":1,}", "tru", "nul", "01", "1.",
                                           "-", "+1", ".5", "\"abc", "\"a\\x\"", "'a'",
                                           "{a:1}", "[1] [2]", "\"tab\there\"", "NaN",
                                           "Infinity", "false/", "[1]x", "{} 2", "[01]", "[1x]",
                                           "[truex]", std::string("\"\xff\xfe\""),
                                           std::string("[\"\xd0\"]")));

TEST(JsonParse, DeepNestingIsRefusedWithoutCrashing)
{
    // The brackets balance, so depth is the only ground for refusing this text. A parser that
    // recursed once per level with no limit could exhaust the stack on a million levels.
    const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
    json::ParseError err;
    EXPECT_FALSE(json::parse(deep, &err).has_value());
    EXPECT_TRUE(err.message.contains(QLatin1String("nesting"))) << err.message.toStdString();

    // The same for objects, which nest through a member's value: {"a":{"a":...1}}, 100,000 levels
    // deep.
    const std::string objects = [] {
        std::string s;
        for (int i = 0; i < 100'000; ++i)
            s += "{\"a\":";
        s += "1";
        s += std::string(100'000, '}');
        return s;
    }();
    EXPECT_FALSE(json::parse(objects).has_value());
}

TEST(JsonParse, NestingUpToTheLimitIsAccepted)
{
    // The limit is inclusive: n nested arrays are read and written back, n + 1 are refused. With a
    // limit of 2, "[[]]" would pass and "[[[]]]" would not.
    const std::size_t n = json::kMaxDepth;
    const std::string ok = std::string(n, '[') + std::string(n, ']');
    const auto v = json::parse(ok);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(json::stringify(*v).toStdString(), ok);
    EXPECT_FALSE(json::parse(std::string(n + 1, '[') + std::string(n + 1, ']')).has_value());
}

TEST(JsonParse, ScalarsAtTheTopLevel)
{
    EXPECT_EQ(parsed("  42 "), Value(42));
    EXPECT_EQ(parsed("\"x\""), Value("x"));
    EXPECT_EQ(parsed("null"), Value());
    EXPECT_EQ(parsed("true"), Value(true));
}

TEST(JsonParse, DuplicateKeyKeepsFirstPlaceAndLastValue)
{
    const Value v = parsed(R"({"a":1,"b":2,"a":3})");
    EXPECT_EQ(json::stringify(v), QByteArray(R"({"a":3,"b":2})"));

    // Large objects take another path for the duplicate check.
    QByteArray big = "{";
    // Members k0 to k199 hold their own number, so position and value can both be checked. The
    // line after the loop then repeats k5 and k150.
    for (int i = 0; i < 200; ++i)
        big += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    big += "\"k5\":\"again\",\"k150\":\"again\"}";
    const Value b = parsed(big);
    // The two repeats add no members: k5 stays at index 5 and takes the later value, and k199,
    // which is not repeated, keeps its number.
    EXPECT_EQ(b.size(), 200u);
    EXPECT_EQ(b.toObject()[5].first, QStringLiteral("k5"));
    EXPECT_EQ(b["k5"], Value("again"));
    EXPECT_EQ(b["k150"], Value("again"));
    EXPECT_EQ(b["k199"], Value(199));
}

TEST(JsonParse, UnpaddedAndPaddedBuffersReadAlike)
{
    // fromRawData() refers to the literal without copying it; 11 is the exact length of the text.
    const QByteArray exact = QByteArray::fromRawData("{\"a\":[1,2]}", 11);
    QByteArray spacious = exact;
    // Same text, but now in a buffer of its own with spare capacity behind it. The result must not
    // depend on what room follows the last byte.
    spacious.reserve(1024);
    spacious.detach();
    EXPECT_EQ(parsed(exact), parsed(spacious));
    EXPECT_EQ(parsed(exact)["a"][1], Value(2));
}

// A large text keeps its objects' holders together; each object must stay readable on its
// own, whichever thread drops the rest, and read the same as from a small text.
TEST(JsonParse, ObjectsOfALargeTextLiveOnTheirOwn)
{
    auto records = [](int count) {
        QByteArray text = "[";
        for (int i = 0; i < count; ++i) {
            text += i ? "," : "";
            // The first "p" is an object dropped during the build by its duplicate.
            text += R"({"id":)" + QByteArray::number(i) + R"(,"p":{"x":[1,{"y":2}]},"name":"Запись )" +
                QByteArray::number(i) + R"(","p":{"z":)" + QByteArray::number(i) + "}}";
        }
        return text + "]";
    };
    // What record i must be written as: the repeated "p" keeps its second place but has the later
    // value, so record 1 gives {"id":1,"p":{"z":1},"name":"Запись 1"}.
    auto expected = [](int i) {
        return R"({"id":)" + QByteArray::number(i) + R"(,"p":{"z":)" + QByteArray::number(i) + R"(},"name":"Запись )" +
            QByteArray::number(i) + "\"}";
    };
    // One small and one large text against the same expectations. With a count of 2 the middle and
    // the last record are the same object, index 1.
    for (int count : {2, 5000}) {
        SCOPED_TRACE(count);
        Value first, last;
        {
            // `all` and `middle` end with this block, so afterwards only `first` and `last` keep
            // anything of the parsed text alive.
            const Value all = parsed(records(count));
            ASSERT_EQ(all.size(), std::size_t(count));
            first = all[0];
            last = all[std::size_t(count - 1)];
            const Value middle = all[std::size_t(count / 2)];
            std::thread([kept = all] { (void)kept; }).join();   // one copy dropped elsewhere
            EXPECT_EQ(json::stringify(middle), expected(count / 2));
        }
        // The join comes before `last` is read, so the release on the other thread is complete by
        // then and nothing runs at the same time.
        std::thread([&first] { first = Value(); }).join();
        EXPECT_EQ(json::stringify(last), expected(count - 1));
        EXPECT_EQ(last["p"]["z"], Value(count - 1));
    }
}

// A name is held as the pool's or as a box of its own (data used as keys, a full pool):
// either way it reads, compares and hashes by its text, and a lookup finds it.
TEST(JsonParse, MemberNamesAreEqualWhereverTheyAreHeld)
{
    QByteArray byId = "{";
    for (int i = 0; i < 70000; ++i)
        byId += (i ? "," : "") + QByteArray("\"") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    const Value map = parsed(byId + "}");
    ASSERT_EQ(map.size(), 70000u);
    // Looks names up from UTF-16 and from Latin-1 text, one near each end of the map.
    EXPECT_EQ(map[u"69999"], Value(69999));
    EXPECT_EQ(map[QLatin1StringView("7")], Value(7));
    // Far more names than the pool takes, made in code: the last ones are boxes of their own.
    std::vector<json::Key> made;
    for (int i = 0; i < 70000; ++i)
        made.emplace_back(QStringLiteral("поле %1").arg(i));
    const json::Key pooled(QStringLiteral("поле 1")), late(QStringLiteral("поле 69999"));
    // "поле 1" was made early enough to be in the pool, so a second key with that text shares its
    // identity. For `late` only equality is checked below, since such keys may be separate boxes.
    EXPECT_EQ(pooled.identity(), made[1].identity());
    const json::Key own = json::Key::unpooled(QStringLiteral("поле 1"));
    EXPECT_NE(own.identity(), pooled.identity());
    EXPECT_EQ(own, pooled);
    // Equal keys must hash alike, or a hash table could miss a name depending on how its key was
    // made.
    EXPECT_EQ(qHash(own), qHash(pooled));
    EXPECT_EQ(late, made.back());
    EXPECT_EQ(json::stringify(Value(json::Members{{own, 1}, {late, 2}})), QByteArray(R"({"поле 1":1,"поле 69999":2})"));
    EXPECT_EQ(Value(json::Members{{own, 1}}), Value(json::Members{{pooled, 1}}));
}

// --- The value ------------------------------------------------------------------------

TEST(JsonValue, LenientReaders)
{
    const Value v = parsed(R"({"n":2.9,"neg":-2.9,"s":"7","b":true,"a":[1],"o":{"x":1},"z":null})");
    // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would give
    // -3.
    EXPECT_EQ(v["n"].toInt(), 2);
    EXPECT_EQ(v["neg"].toInt(), -2);
    // A string is not converted, even when it spells a number: the reader returns the caller's
    // default, or 0 when none is given.
    EXPECT_EQ(v["s"].toInt(-1), -1);
    EXPECT_EQ(v["s"].toDouble(), 0);
    EXPECT_EQ(v["missing"].toString(QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_TRUE(v["b"].toBool());
    EXPECT_EQ(v["n"].toBool(true), true);
    EXPECT_TRUE(v["o"].toArray().empty());
    EXPECT_TRUE(v["a"].toObject().empty());
    EXPECT_TRUE(v["a"][5].isNull());
    EXPECT_TRUE(v["z"].isNull());
    // contains() is what tells a stored null from an absent name.
    EXPECT_TRUE(v.contains("z"));
    EXPECT_FALSE(v.contains("missing"));
    EXPECT_EQ(v.find(u"o")->find("x")->toInt(), 1);
    // Too large a number is clamped, not replaced by the default. The result is 2^63 - 1024, the
    // largest double below 2^63, because doubles in that range are 1024 apart.
    EXPECT_EQ(Value(1e300).toInt(7), std::numeric_limits<qint64>::max() - 1023);
    EXPECT_EQ(Value(std::nan("")).toInt(7), 7);
}

TEST(JsonValue, Truthiness)
{
    // These follow JavaScript's rules, so the string "0" and empty arrays and objects in the
    // second list count as true.
    for (const Value &falsy : {Value(), Value(false), Value(0), Value(-0.0), Value(std::nan("")), Value("")})
        EXPECT_FALSE(falsy.truthy()) << json::stringify(falsy).toStdString();
    for (const Value &truthy : {Value(true), Value(-1), Value("0"), Value::array(), Value::object()})
        EXPECT_TRUE(truthy.truthy()) << json::stringify(truthy).toStdString();
}

TEST(JsonValue, BuildersCopyOnlyThePathAndKeepOrder)
{
    const Value doc = parsed(R"({"z":1,"lessons":[{"id":1},{"id":2}],"a":{"k":true}})");
    const Value lessons = doc["lessons"];

    // Built from the inside out: a new lesson, a new array around it, a new document around that.
    // Three nodes are made anew, and the rest is shared with `doc`.
    const Value changed = doc.with(QStringLiteral("lessons"), lessons.withAt(1, lessons[1].with(QStringLiteral("paid"), true)));
    EXPECT_EQ(json::stringify(changed), QByteArray(R"({"z":1,"lessons":[{"id":1},{"id":2,"paid":true}],"a":{"k":true}})"));
    // Untouched parts are shared, and the original is unchanged.
    EXPECT_TRUE(changed["a"].sharesStorageWith(doc["a"]));
    EXPECT_TRUE(changed["lessons"][0].sharesStorageWith(doc["lessons"][0]));
    EXPECT_EQ(json::stringify(doc), QByteArray(R"({"z":1,"lessons":[{"id":1},{"id":2}],"a":{"k":true}})"));

    EXPECT_EQ(json::stringify(doc.without(u"lessons")), QByteArray(R"({"z":1,"a":{"k":true}})"));
    // Removing an absent name hands back the same storage, not an equal copy.
    EXPECT_TRUE(doc.without(u"nothing").sharesStorageWith(doc));
    EXPECT_EQ(json::stringify(lessons.appended(Value::object())), QByteArray(R"([{"id":1},{"id":2},{}])"));
    // Index 9 is past the end of two elements, so the array stays as it is and is not padded with
    // nulls.
    EXPECT_EQ(json::stringify(lessons.withAt(9, Value())), json::stringify(lessons));
    // with() on a value that is not an object starts from an empty one, so the 3 is lost;
    // appended() on null starts an array in the same way.
    EXPECT_EQ(json::stringify(Value(3).with(QStringLiteral("k"), 1)), QByteArray(R"({"k":1})"));
    EXPECT_EQ(json::stringify(Value().appended(1)), QByteArray("[1]"));
}

TEST(JsonValue, EqualityIsStructuralAndOrdered)
{
    EXPECT_EQ(parsed(R"({"a":[1,{"b":null}]})"), parsed(R"( { "a" : [ 1 , { "b" : null } ] } )"));
    // Member order counts: the same members in another order make a different value, just as they
    // make a different text.
    EXPECT_NE(parsed(R"({"a":1,"b":2})"), parsed(R"({"b":2,"a":1})"));
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_NE(Value(), Value(false));
}

TEST(JsonValue, BuiltValuesWriteLikeParsedOnes)
{
    const Value v = Value::object({{QStringLiteral("имя"), Value("Ёж\n")},
                                   {QStringLiteral("n"), Value(qint64(-3))},
                                   {QStringLiteral("list"), Value::array({Value(1.5), Value(), Value(false)})}});
    // Members come out in the order given. Cyrillic is written as plain UTF-8, and only the line
    // break is escaped.
    EXPECT_EQ(json::stringify(v).toStdString(), "{\"имя\":\"Ёж\\n\",\"n\":-3,\"list\":[1.5,null,false]}");
    EXPECT_EQ(json::stringifyPretty(Value::array()).toStdString(), "[]");
    EXPECT_EQ(json::stringifyPretty(Value(7)).toStdString(), "7");
}

} // namespace

namespace {

struct ErrorCase {
    const char *text;
    const char *message;
};

class ParseErrorText : public ::testing::TestWithParam<ErrorCase> {};

// Compares the whole message, so new wording or a shifted offset fails the row.
TEST_P(ParseErrorText, SaysWhatAndWhere)
{
    json::ParseError err;
    EXPECT_FALSE(json::parse(std::string_view(GetParam().text), &err).has_value());
    EXPECT_EQ(err.message.toStdString(), GetParam().message);
}

// Offsets count from 0, and each kind of error has its own place: an unclosed string points at the
// end of the input, a bad escape at its backslash, and a misspelt word at its first letter, 5 for
// "tru".
INSTANTIATE_TEST_SUITE_P(
    Table, ParseErrorText,
    ::testing::Values(ErrorCase{"", "unexpected end of input at offset 0"},
                      ErrorCase{"{\"a\":1,}", "unexpected character '}' at offset 7"},
                      ErrorCase{"[1 2]", "unexpected character '2' at offset 3"},
                      ErrorCase{"[\"x", "a string is not closed at offset 3"},
                      ErrorCase{"[\"\\q\"]", "invalid escape at offset 2"},
                      ErrorCase{"\"\xc3(\"", "invalid UTF-8 at offset 1"},
                      ErrorCase{"{\"a\":tru}", "unexpected character 't' at offset 5"},
                      ErrorCase{"[-]", "unexpected character ']' at offset 2"}));

TEST(JsonParse, AcceptsWhatJavaScriptWritesBeyondSimdjson)
{
    // Integers past 64 bits come from JSON.stringify itself (1e20 is written in full).
    EXPECT_EQ(parsed("100000000000000000000"), Value(1e20));
    // Numbers beyond the range of a double are read as infinity instead of being refused. Since
    // infinity is written as "null", such a value does not survive a round trip.
    EXPECT_EQ(parsed("[1e400]")[0].toDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parsed("[-1e400]")[0].toDouble(), -std::numeric_limits<double>::infinity());
    // Long mantissas are read to the nearest double, as JavaScript reads them.
    const QByteArray longFraction = "0.0000456789012345" + QByteArray(80, '5') + "68e+22";
    // The same long number is read inside an array and then as the whole text, so it ends once at
    // a bracket and once at the end of the input.
    EXPECT_EQ(parsed("[" + longFraction + "]")[0].toDouble(), 4.567890123455556e+17);
    EXPECT_EQ(parsed(longFraction).toDouble(), 4.567890123455556e+17);
    // 10^30 + 0.5: doubles of this size are 2^47 apart, so the half vanishes and the nearest one
    // is 1e30.
    EXPECT_EQ(parsed("{\"a\": 1" + QByteArray(30, '0') + ".5}")["a"].toDouble(), 1e30);
    const Value lone = parsed(R"(["\ud800x"])");
    // The unpaired surrogate stays a single UTF-16 unit in front of the "x", neither refused nor
    // swapped for a replacement character.
    EXPECT_EQ(lone[0].toString().size(), 2);
    EXPECT_EQ(lone[0].toString().at(0).unicode(), 0xD800);
}

} // namespace
