#include "server/demo.h"

#include "server/api.h"
#include "server/crypto.h"
#include "server/storage.h"

#include <QStringList>

#include <random>

namespace kavri::server::demo {

namespace {

const char *const kMaleNames[] = {"Александр", "Максим", "Артём", "Михаил", "Иван", "Дмитрий",
                                  "Кирилл", "Егор", "Никита", "Матвей", "Тимофей", "Роман",
                                  "Лев", "Марк", "Глеб", "Илья"};
const char *const kFemaleNames[] = {"Анна", "Мария", "София", "Алиса", "Виктория", "Полина",
                                    "Ева", "Варвара", "Александра", "Дарья", "Ксения",
                                    "Вероника", "Милана", "Елизавета", "Ульяна", "Таисия"};
// Surnames in the male form; the female form adds "а" (Иванов → Иванова).
const char *const kSurnames[] = {"Иванов", "Смирнов", "Кузнецов", "Попов", "Васильев", "Петров",
                                 "Соколов", "Михайлов", "Новиков", "Фёдоров", "Морозов",
                                 "Волков", "Алексеев", "Лебедев", "Семёнов", "Егоров",
                                 "Павлов", "Козлов", "Степанов", "Николаев", "Орлов",
                                 "Андреев", "Макаров", "Никитин", "Захаров", "Зайцев"};
const char *const kTags[] = {"ЕГЭ", "ОГЭ", "английский", "математика", "онлайн", "VIP",
                             "новичок", "олимпиада"};
const char *const kNotes[] = {"", "", "", "Готовится к ЕГЭ, цель — 85+", "Мама просит отчёт раз в месяц",
                              "Занимается по учебнику Spotlight", "Нужна помощь с домашкой",
                              "Оплачивает пакетами по 8 уроков", "Любит задачи на логику"};
const char *const kTopics[] = {"Present Perfect", "Квадратные уравнения", "Неправильные глаголы",
                               "Проценты и пропорции", "Сочинение ЕГЭ", "Тригонометрия",
                               "Reading: задания 10–17", "Производная", "Словарный диктант"};
const char *const kHomework[] = {"", "", "Упр. 4–6 на с. 32", "Выучить 20 слов", "Вариант ЕГЭ № 7",
                                 "Эссе 200 слов"};
const char *const kRooms[] = {"Зал 1", "Класс вокала", "Кабинет 3"};
const char *const kLeadSources[] = {"сайт", "авито", "рекомендация", "инста", "другое"};
const char *const kLeadStages[] = {"new", "contacted", "trial", "paid", "student", "lost"};
const char *const kLeadNotes[] = {"", "Перезвонить вечером", "Хочет пробный урок в субботу",
                                  "Интересует подготовка к ОГЭ", "Спрашивал про групповые занятия"};
const char *const kIncome[] = {"Уроки", "Пакеты", "Подписки", "Прочее"};
const char *const kExpense[] = {"Аренда", "Зарплата", "Реклама", "Материалы", "Прочее"};

struct Counts {
    int students, lessons, leads, transactions;
};

Counts countsOf(Size size)
{
    if (size == Size::Large)
        return {5000, 100000, 2000, 5000};
    return {25, 0, 12, 20};   // 0 lessons: as many as the weekly slots give
}

// std::mt19937 is the same everywhere; the standard distributions are not, so draws are
// made here.
class Rng {
public:
    explicit Rng(quint32 seed) : m_engine(seed) {}
    int below(int n) { return int(m_engine() % quint32(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T, std::size_t N>
    const T &pick(const T (&items)[N]) { return items[below(int(N))]; }

private:
    std::mt19937 m_engine;
};

QString text(const char *utf8) { return QString::fromUtf8(utf8); }
QString day(QDate d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QString personName(Rng &rng)
{
    const bool female = rng.chance(50);
    QString surname = text(rng.pick(kSurnames));
    if (female)
        surname += QStringLiteral("а");
    return text(female ? rng.pick(kFemaleNames) : rng.pick(kMaleNames)) + QLatin1Char(' ') + surname;
}

QString phone(Rng &rng)
{
    return QStringLiteral("+7 9%1 %2-%3-%4")
        .arg(rng.below(100), 2, 10, QLatin1Char('0'))
        .arg(rng.below(1000), 3, 10, QLatin1Char('0'))
        .arg(rng.below(100), 2, 10, QLatin1Char('0'))
        .arg(rng.below(100), 2, 10, QLatin1Char('0'));
}

struct Slot {
    int weekday;   // 1 = Monday
    int hour;
};

// Small studios give each student a whole weekday hour of their own (lessons last at
// most an hour), so their rooms never clash; the weekend belongs to the groups.
Slot slotFor(int index, Rng &rng, bool distinct)
{
    if (!distinct)
        return {1 + rng.below(7), 9 + rng.below(12)};
    return {1 + index % 5, 10 + (index / 5) % 10};
}

json::Value lesson(qint64 id, qint64 studentId, qint64 groupId, QDate date, QDate today, int hour,
                   int duration, int price, qint64 roomId, Rng &rng)
{
    json::Members m;
    m.emplace_back(QStringLiteral("id"), json::Value(id));
    m.emplace_back(QStringLiteral("student_id"), json::Value(studentId));
    if (groupId)
        m.emplace_back(QStringLiteral("group_id"), json::Value(groupId));
    m.emplace_back(QStringLiteral("date"), json::Value(day(date)));
    m.emplace_back(QStringLiteral("time"), json::Value(QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'))));
    m.emplace_back(QStringLiteral("duration"), json::Value(duration));
    m.emplace_back(QStringLiteral("price"), json::Value(price));
    QString status = QStringLiteral("scheduled");
    bool paid = rng.chance(10);
    const bool past = date < today;
    if (past) {
        const int r = rng.below(100);
        status = r < 80 ? QStringLiteral("done") : r < 92 ? QStringLiteral("cancelled")
                                                          : QStringLiteral("scheduled");
        paid = status == QLatin1String("done") ? rng.chance(85) : false;
    }
    m.emplace_back(QStringLiteral("status"), json::Value(status));
    m.emplace_back(QStringLiteral("paid"), json::Value(paid));
    if (roomId)
        m.emplace_back(QStringLiteral("room_id"), json::Value(roomId));
    m.emplace_back(QStringLiteral("homework"), json::Value(text(rng.pick(kHomework))));
    if (past && status == QLatin1String("done") && rng.chance(60)) {
        m.emplace_back(QStringLiteral("grade"), json::Value(3 + rng.below(3)));
        m.emplace_back(QStringLiteral("topic"), json::Value(text(rng.pick(kTopics))));
    }
    return json::Value::object(std::move(m));
}

} // namespace

std::optional<Size> sizeFromName(const QString &name)
{
    if (name == QLatin1String("small"))
        return Size::Small;
    if (name == QLatin1String("large"))
        return Size::Large;
    return std::nullopt;
}

json::Value generateStudio(Size size, quint32 seed, QDate today)
{
    Rng rng(seed);
    const Counts counts = countsOf(size);
    const bool small = size == Size::Small;
    qint64 nextId = 1;

    json::Array rooms;
    for (const char *name : kRooms)
        rooms.push_back(json::Value::object({{QStringLiteral("id"), json::Value(nextId++)},
                                             {QStringLiteral("name"), json::Value(text(name))}}));

    json::Array students;
    QList<qint64> studentIds;
    for (int i = 0; i < counts.students; ++i) {
        const qint64 id = nextId++;
        studentIds.append(id);
        json::Array tags;
        QStringList chosen;
        for (int t = rng.below(3); t > 0; --t) {
            const QString tag = text(rng.pick(kTags));
            if (!chosen.contains(tag)) {
                chosen.append(tag);
                tags.push_back(json::Value(tag));
            }
        }
        json::Members m{
            {QStringLiteral("id"), json::Value(id)},
            {QStringLiteral("name"), json::Value(personName(rng))},
            {QStringLiteral("tags"), json::Value::array(std::move(tags))},
            {QStringLiteral("note"), json::Value(text(rng.pick(kNotes)))},
            {QStringLiteral("balance"), json::Value(rng.below(11) - 2)},
            {QStringLiteral("phone"), json::Value(phone(rng))},
        };
        if (rng.chance(20))
            m.emplace_back(QStringLiteral("link"),
                           json::Value(QStringLiteral("https://t.me/kavri_demo_%1").arg(id)));
        students.push_back(json::Value::object(std::move(m)));
    }

    // Two groups of the first students, meeting on Saturday and Sunday at noon.
    json::Array groups;
    const int groupSize = std::min<int>(5, counts.students / 2);
    const char *const groupNames[] = {"Английский A2 (суббота)", "Подготовка к ЕГЭ по математике"};
    QList<qint64> groupIds;
    for (int g = 0; g < 2; ++g) {
        json::Array members;
        for (int k = 0; k < groupSize; ++k)
            members.push_back(json::Value(studentIds[g * groupSize + k]));
        groupIds.append(nextId);
        groups.push_back(json::Value::object({
            {QStringLiteral("id"), json::Value(nextId++)},
            {QStringLiteral("name"), json::Value(text(groupNames[g]))},
            {QStringLiteral("student_ids"), json::Value::array(std::move(members))},
            {QStringLiteral("balance"), json::Value(2 + rng.below(7))},
        }));
    }

    // Weekly lessons from two months back to a month ahead.
    const QDate first = today.addDays(-60);
    const QDate last = today.addDays(30);
    const auto firstOn = [&](int weekday) { return first.addDays((weekday - first.dayOfWeek() + 7) % 7); };
    json::Array lessons;
    const auto series = [&](qint64 studentId, qint64 groupId, Slot slot, int duration, int price,
                            qint64 roomId) {
        for (QDate d = firstOn(slot.weekday); d <= last; d = d.addDays(7)) {
            if (counts.lessons && int(lessons.size()) >= counts.lessons)
                return;
            lessons.push_back(lesson(nextId++, studentId, groupId, d, today, slot.hour, duration,
                                     price, roomId, rng));
        }
    };
    for (int g = 0; g < 2; ++g)
        series(0, groupIds[g], Slot{6 + g, 12}, 90, 700, qint64(1 + g));
    for (int round = 0; counts.lessons == 0 ? round < 1 : int(lessons.size()) < counts.lessons; ++round)
        for (int i = 0; i < counts.students; ++i) {
            const Slot slot = slotFor(i, rng, small && round == 0);
            const qint64 room = rng.chance(60) ? qint64(1 + rng.below(3)) : 0;
            series(studentIds[i], 0, slot, rng.chance(70) ? 60 : 45, 800 + 100 * rng.below(12), room);
        }

    json::Array leads;
    for (int i = 0; i < counts.leads; ++i)
        leads.push_back(json::Value::object({
            {QStringLiteral("id"), json::Value(nextId++)},
            {QStringLiteral("name"), json::Value(personName(rng))},
            {QStringLiteral("phone"), json::Value(rng.chance(85) ? phone(rng) : QString())},
            {QStringLiteral("source"), json::Value(text(rng.pick(kLeadSources)))},
            // Every stage is present even in a small studio.
            {QStringLiteral("stage"), json::Value(text(kLeadStages[i % 6]))},
            {QStringLiteral("note"), json::Value(text(rng.pick(kLeadNotes)))},
            {QStringLiteral("created"), json::Value(day(today.addDays(-rng.below(60))))},
        }));

    json::Array transactions;
    for (int i = 0; i < counts.transactions; ++i) {
        const bool income = rng.chance(70);
        const int amount = income ? 800 * (1 + rng.below(8)) : 500 * (1 + rng.below(30));
        transactions.push_back(json::Value::object({
            {QStringLiteral("id"), json::Value(nextId++)},
            {QStringLiteral("type"), json::Value(income ? QStringLiteral("income") : QStringLiteral("expense"))},
            {QStringLiteral("amount"), json::Value(amount)},
            {QStringLiteral("category"), json::Value(text(income ? rng.pick(kIncome) : rng.pick(kExpense)))},
            {QStringLiteral("note"), json::Value(income ? QStringLiteral("Оплата занятий") : QString())},
            {QStringLiteral("date"), json::Value(day(today.addDays(-rng.below(30))))},
        }));
    }

    return json::Value::object({
        {QStringLiteral("students"), json::Value::array(std::move(students))},
        {QStringLiteral("lessons"), json::Value::array(std::move(lessons))},
        {QStringLiteral("rooms"), json::Value::array(std::move(rooms))},
        {QStringLiteral("groups"), json::Value::array(std::move(groups))},
        {QStringLiteral("leads"), json::Value::array(std::move(leads))},
        {QStringLiteral("transactions"), json::Value::array(std::move(transactions))},
        {QStringLiteral("marks"), json::Value::object()},
        {QStringLiteral("next_id"), json::Value(nextId)},
        {QStringLiteral("version"), json::Value(0)},
    });
}

bool seedStudio(Storage &storage, const QString &login, const QString &password, Size size,
                quint32 seed, QDate today, QString *error)
{
    if (!crypto::init()) {
        *error = QStringLiteral("libsodium failed to start");
        return false;
    }
    NewAccount account;
    account.role = Role::Owner;
    account.login = login.trimmed();
    account.loginKey = account.login.toCaseFolded();
    account.email = account.login + QStringLiteral("@demo.invalid");
    account.emailKey = account.email.toCaseFolded();
    account.passwordHash = crypto::hashPassword(password);
    if (account.login.isEmpty() || account.passwordHash.isEmpty()) {
        *error = QStringLiteral("a demo account needs a login and a password");
        return false;
    }
    const QByteArray doc = json::stringify(generateStudio(size, seed, today));
    const Created made = storage.createOwner(account, doc);
    if (made.outcome != Outcome::Done) {
        *error = made.outcome == Outcome::LoginTaken
                     ? QStringLiteral("the login %1 is taken").arg(account.login)
                     : QStringLiteral("the database refused the demo studio (see the log)");
        return false;
    }
    return true;
}

} // namespace kavri::server::demo
