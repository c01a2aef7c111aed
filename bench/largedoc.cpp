/*
 * Builds a whole account document in memory from one seeded stream of pseudo-random numbers, so
 * that equal sizes give equal documents. The generator, the word tables and the small text helpers
 * feed generate(), which makes rooms, students, groups, lessons, leads and transactions in that
 * order. Ids come from one counter shared by all the lists, and groups and lessons refer back to
 * ids already handed out, so the order of the loops matters. Every draw advances the same stream:
 * adding, removing or reordering one changes the values drawn after it.
 */
#include "bench/largedoc.h"

#include <QDate>

#include <array>
#include <cstdint>

namespace largedoc {

namespace {

// A small fixed generator (not std::mt19937 + distributions, whose output may differ
// between standard libraries).
class Rng {
public:
    // The seed is the entire state, so two generators with the same seed give the same sequence.
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint32_t next()
    {
        // A linear congruential step; the unsigned 64-bit arithmetic wraps by definition, and the
        // sequence relies on that.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after very short periods, so only the top 31
        // bits are used.
        return std::uint32_t(m_state >> 33);
    }
    // Gives 0 to n - 1. n must be positive, because zero would divide by zero.
    int below(int n) { return int(next() % std::uint32_t(n)); }
    // True for percent of the 100 possible draws: chance(15) holds for 0 to 14. It uses up one
    // draw whatever the outcome.
    bool chance(int percent) { return below(100) < percent; }
    // The array's length comes from its type, so a table can grow without touching the callers,
    // though a new length changes which items are picked. The reference points into the table
    // itself.
    template<typename T, std::size_t N>
    const T &pick(const std::array<T, N> &items) { return items[std::size_t(below(int(N)))]; }

private:
    std::uint64_t m_state;
};

const std::array<const char *, 16> kFirst = {"Анна", "Борис", "Виктория", "Глеб", "Дарья", "Егор",
                                             "Жанна", "Илья", "Ксения", "Лев", "Мария", "Никита",
                                             "Ольга", "Пётр", "София", "Тимур"};
const std::array<const char *, 12> kLast = {"Иванов", "Смирнов", "Кузнецов", "Попов", "Васильев",
                                            "Петров", "Соколов", "Михайлов", "Новиков", "Фёдоров",
                                            "Морозов", "Волков"};
const std::array<const char *, 6> kTags = {"ЕГЭ", "ОГЭ", "онлайн", "олимпиада", "с родителями", "VIP"};
const std::array<const char *, 3> kStatus = {"scheduled", "done", "cancelled"};
const std::array<const char *, 5> kSources = {"сайт", "авито", "рекомендация", "инста", "другое"};
const std::array<const char *, 6> kStages = {"new", "contacted", "trial", "paid", "student", "lost"};
const std::array<const char *, 4> kIncome = {"Уроки", "Пакеты", "Подписки", "Прочее"};
const std::array<const char *, 5> kExpense = {"Аренда", "Зарплата", "Реклама", "Материалы", "Прочее"};
const std::array<const char *, 4> kTopics = {"Дроби", "Квадратные уравнения", "Present Perfect", "Электролиз"};

QString personName(Rng &rng)
{
    // Drawn in a statement of its own because the operands of + have no fixed order of evaluation;
    // with both picks in one expression, compilers could disagree on which name takes the first
    // draw.
    const QString first = QString::fromUtf8(rng.pick(kFirst));
    return first + u' ' + QString::fromUtf8(rng.pick(kLast));
}

QString dateText(Rng &rng)
{
    // Offsets run from 0 to 729 days, so dates fall between 2023-01-01 and 2024-12-30.
    static const QDate start(2023, 1, 1);
    return start.addDays(rng.below(730)).toString(Qt::ISODate);
}

QString timeText(Rng &rng)
{
    // Hours 8 to 20 and minutes 0, 15, 30 or 45, both padded to two digits: draws of 0 and 1 give
    // 08:15, and the latest time is 20:45.
    return QStringLiteral("%1:%2").arg(8 + rng.below(13), 2, 10, QChar(u'0')).arg(rng.below(4) * 15, 2, 10, QChar(u'0'));
}

// Lets an object be written as a braced list of members. The elements of an initializer_list are
// const, so they are copied into the object, not moved.
json::Value m(std::initializer_list<json::Member> members)
{
    return json::Value::object(json::Members(members));
}

} // namespace

// Needs at least one student whenever groups or lessons are asked for, since both pick from the
// student ids. Rooms and groups may be zero.
json::Value generate(const Size &size)
{
    Rng rng(20240502);
    // Ids start at 1, which leaves 0 free to stand for no student in group lessons.
    qint64 nextId = 1;
    json::Array students, lessons, rooms, groups, leads, transactions;

    // Ids of the records made so far, for later records to pick from, so every reference in the
    // document leads to an existing record.
    std::vector<qint64> studentIds, roomIds, groupIds;
    for (int i = 0; i < size.rooms; ++i) {
        roomIds.push_back(nextId);
        rooms.push_back(m({{QStringLiteral("id"), nextId++}, {QStringLiteral("name"), QStringLiteral("Кабинет %1").arg(i + 1)}}));
    }
    for (int i = 0; i < size.students; ++i) {
        json::Array tags;
        // Each tag gets its own draw, so a student has from none to all six, without repeats and
        // in table order.
        for (const char *tag : kTags) {
            if (rng.chance(15))
                tags.push_back(json::Value(tag));
        }
        // Braced initializers are evaluated left to right, which keeps the draws inside them in a
        // fixed order. The balance runs from -2 to 9, so some students are in debt.
        json::Members s = {{QStringLiteral("id"), nextId},
                           {QStringLiteral("name"), personName(rng)},
                           {QStringLiteral("tags"), json::Value(std::move(tags))},
                           {QStringLiteral("note"), rng.chance(20) ? json::Value("Готовится к экзамену, просит больше практики") : json::Value("")},
                           {QStringLiteral("balance"), rng.below(12) - 2}};
        // Members like this one are left out altogether when the draw fails, so readers meet
        // records of differing shape. The link uses the student's own id, which is why nextId
        // moves on only after it.
        if (rng.chance(30))
            s.emplace_back(QStringLiteral("link"), QStringLiteral("https://meet.example/%1").arg(nextId));
        if (rng.chance(40))
            s.emplace_back(QStringLiteral("phone"), QStringLiteral("+7 9%1").arg(100000000 + rng.below(899999999)));
        studentIds.push_back(nextId++);
        students.push_back(json::Value(std::move(s)));
    }
    for (int i = 0; i < size.groups; ++i) {
        json::Array members;
        // Six independent picks, so a group can list the same student more than once.
        for (int k = 0; k < 6; ++k)
            members.push_back(json::Value(studentIds[std::size_t(rng.below(int(studentIds.size())))]));
        groupIds.push_back(nextId);
        groups.push_back(m({{QStringLiteral("id"), nextId++},
                            {QStringLiteral("name"), QStringLiteral("Группа %1").arg(i + 1)},
                            {QStringLiteral("student_ids"), json::Value(std::move(members))},
                            {QStringLiteral("balance"), rng.below(20)}}));
    }
    for (int i = 0; i < size.lessons; ++i) {
        // About one lesson in ten belongs to a group. Without groups the && stops before the draw,
        // so the stream then runs differently from here on.
        const bool group = !groupIds.empty() && rng.chance(10);
        const char *status = rng.pick(kStatus);
        // A group lesson has student_id 0 and a group_id; any other has a real student and no
        // group_id.
        json::Members l = {{QStringLiteral("id"), nextId++},
                           {QStringLiteral("student_id"), group ? qint64(0) : studentIds[std::size_t(rng.below(int(studentIds.size())))]}};
        if (group)
            l.emplace_back(QStringLiteral("group_id"), groupIds[std::size_t(rng.below(int(groupIds.size())))]);
        l.emplace_back(QStringLiteral("date"), dateText(rng));
        l.emplace_back(QStringLiteral("time"), timeText(rng));
        l.emplace_back(QStringLiteral("duration"), 45 + 15 * rng.below(4));
        // 1000 to 3000 in steps of 500. One lesson in twenty gets an extra 0.5, so prices are not
        // all whole numbers.
        const double price = 500 * (2 + rng.below(5));
        l.emplace_back(QStringLiteral("price"), price + (rng.chance(5) ? 0.5 : 0));
        l.emplace_back(QStringLiteral("status"), status);
        l.emplace_back(QStringLiteral("paid"), rng.chance(60));
        if (!roomIds.empty() && rng.chance(50))
            l.emplace_back(QStringLiteral("room_id"), roomIds[std::size_t(rng.below(int(roomIds.size())))]);
        l.emplace_back(QStringLiteral("homework"), rng.chance(30) ? json::Value("Упражнения 1–5, стр. 42") : json::Value(""));
        if (rng.chance(25))
            l.emplace_back(QStringLiteral("grade"), 2 + rng.below(4));
        if (rng.chance(25))
            l.emplace_back(QStringLiteral("topic"), rng.pick(kTopics));
        if (rng.chance(2))
            l.emplace_back(QStringLiteral("moved"), true);
        lessons.push_back(json::Value(std::move(l)));
    }
    for (int i = 0; i < size.leads; ++i) {
        json::Members l = {{QStringLiteral("id"), nextId++},
                           {QStringLiteral("name"), personName(rng)},
                           {QStringLiteral("phone"), QStringLiteral("8 9%1").arg(100000000 + rng.below(899999999))},
                           {QStringLiteral("source"), rng.pick(kSources)},
                           {QStringLiteral("stage"), rng.pick(kStages)},
                           {QStringLiteral("note"), rng.chance(30) ? json::Value("Перезвонить вечером") : json::Value("")},
                           {QStringLiteral("created"), dateText(rng)}};
        if (rng.chance(10))
            l.emplace_back(QStringLiteral("status"), "новый");
        leads.push_back(json::Value(std::move(l)));
    }
    for (int i = 0; i < size.transactions; ++i) {
        // The type is drawn first because the category has to come from the matching table.
        const bool income = rng.chance(70);
        // 100 to 20000 in steps of 100, with 0.25 added to about a tenth of them.
        const double amount = 100 * (1 + rng.below(200));
        transactions.push_back(m({{QStringLiteral("id"), nextId++},
                                  {QStringLiteral("type"), income ? "income" : "expense"},
                                  {QStringLiteral("amount"), amount + (rng.chance(10) ? 0.25 : 0)},
                                  {QStringLiteral("category"), income ? rng.pick(kIncome) : rng.pick(kExpense)},
                                  {QStringLiteral("note"), rng.chance(20) ? json::Value("Оплата за месяц") : json::Value("")},
                                  {QStringLiteral("date"), dateText(rng)}}));
    }
    // next_id is one past the last id used. At the default size that is 20 + 5000 + 200 + 100000 +
    // 2000 + 5000 records, so 112221.
    return m({{QStringLiteral("version"), 431},
              {QStringLiteral("students"), json::Value(std::move(students))},
              {QStringLiteral("lessons"), json::Value(std::move(lessons))},
              {QStringLiteral("rooms"), json::Value(std::move(rooms))},
              {QStringLiteral("groups"), json::Value(std::move(groups))},
              {QStringLiteral("leads"), json::Value(std::move(leads))},
              {QStringLiteral("transactions"), json::Value(std::move(transactions))},
              {QStringLiteral("marks"), json::Value::object()},
              {QStringLiteral("next_id"), nextId},
              {QStringLiteral("sync_source"), "bench"}});
}

} // namespace largedoc
