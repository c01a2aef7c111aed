// The Schedule page model over a session: the add asks the service first and resets only
// date and repeat once its save has ended; a room taken stops it with a message or the
// banner; marking held re-announces just that row; the homework editor; the choices.

#include "records/schedule/schedulepagemodel.h"
#include "tests/support/modelrecorder.h"
#include "tests/support/pagefixture.h"

#include <QAbstractItemModelTester>

#include <memory>

namespace {

// Anna (balance 3) has a lesson in room 7 on 2024-05-06 10:00–11:00 and one on 2024-05-20
// at 15:00; a group and a second room.
const char *kStudio = R"({"version":3,"next_id":40,
  "students":[{"id":1,"name":"Анна","balance":3},{"id":2,"name":"Борис","balance":0}],
  "groups":[{"id":5,"name":"Хор","balance":1,"student_ids":[1,2]}],
  "rooms":[{"id":7,"name":"Зал"},{"id":8,"name":"Класс"}],
  "lessons":[
    {"id":20,"student_id":1,"date":"2024-05-06","time":"10:00","duration":60,"price":500,"status":"scheduled","paid":false,"room_id":7,"homework":""},
    {"id":21,"student_id":1,"date":"2024-05-20","time":"15:00","duration":60,"price":500,"status":"scheduled","paid":false,"room_id":7,"homework":"стр. 5"}]})";

class SchedulePage : public PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        signedIn(kStudio);
        page = std::make_unique<SchedulePageModel>();
        tester = std::make_unique<QAbstractItemModelTester>(page->lessons(),
                                                           QAbstractItemModelTester::FailureReportingMode::Fatal);
        page->setApp(app.get());
    }

    // Student Anna in room 7 from 2024-05-06 at `time`, `weeks` weeks.
    void fill(const QString &time, const QString &weeks = QStringLiteral("1"))
    {
        page->setWhoIndex(2);   // "Кто…", [Ученики], Анна
        page->setRoomIndex(1);  // Зал
        page->setDate(QStringLiteral("2024-05-06"));
        page->setTime(time);
        page->setRepeat(weeks);
    }
    // Answers the room check that the add sent.
    void serviceSays(const char *reply)
    {
        ASSERT_GE(net.pendingCount(), 1);
        ASSERT_EQ(net.pending().path(), QStringLiteral("/api/conflict_check"));
        net.answer(service::FakeTransport::json(reply));
    }
    // Document saves (the room check is a POST too).
    int saves() const
    {
        int n = 0;
        for (const auto &r : net.sent)
            n += r.path() == QStringLiteral("/api/v2/data") && r.method == "POST";
        return n;
    }
    int lessonCount() const { return int(doc()[u"lessons"].toArray().size()); }

    std::unique_ptr<SchedulePageModel> page;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(SchedulePage, AddWaitsForTheCheckAndTheSaveThenResetsDateAndRepeatOnly)
{
    fill(QStringLiteral("11:00"), QStringLiteral("3"));
    page->setHours(QStringLiteral("1"));
    page->setMinutes(QStringLiteral("30"));
    page->setPrice(QStringLiteral("750,5"));
    page->add();
    ASSERT_EQ(net.pendingCount(), 1);
    const json::Value asked = json::parse(net.pending().body).value();
    EXPECT_EQ(json::stringify(asked), R"({"date":"2024-05-06","room_id":7,"start":660,"duration":90})");
    EXPECT_EQ(net.pending().header("Authorization").value_or(""), "Bearer tok");
    EXPECT_TRUE(page->adding());

    page->add();   // a second press while the first is under way
    EXPECT_EQ(net.pendingCount(), 1);

    serviceSays(R"({"conflict":false})");
    EXPECT_EQ(lessonCount(), 5);
    EXPECT_EQ(page->lessons()->count(), 5);
    EXPECT_EQ(doc()[u"next_id"].toInt(), 43);
    EXPECT_EQ(page->date(), "2024-05-06") << "the form waits for the save";
    EXPECT_EQ(page->repeat(), "3");
    saved();
    EXPECT_EQ(page->date(), "");
    EXPECT_EQ(page->repeat(), "1");
    EXPECT_EQ(page->whoIndex(), 2);
    EXPECT_EQ(page->roomIndex(), 1);
    EXPECT_EQ(page->time(), "11:00");
    EXPECT_EQ(page->hours(), "1");
    EXPECT_EQ(page->minutes(), "30");
    EXPECT_EQ(page->price(), "750,5");
    EXPECT_FALSE(page->adding());

    // Sorted in by date and time: 05-06 10:00, 05-06 11:00, 05-13, 05-20 11:00, 05-20 15:00.
    EXPECT_EQ(page->lessons()->idAt(1), 40);
    EXPECT_EQ(page->lessons()->idAt(3), 42);
    EXPECT_EQ(page->lessons()->get(1, "detail").toString(), "2024-05-06 11:00 • 1 ч 30 мин • 750.5 ₽ • 🚪 Зал");
}

TEST_F(SchedulePage, ARoomTakenStopsTheAddAndKeepsTheForm)
{
    // The local check of the first date answers at once, without asking the service.
    fill(QStringLiteral("10:59"));
    page->add();
    EXPECT_EQ(net.pendingCount(), 0);
    EXPECT_EQ(dialogs.shown.value(0), "message: ⛔ Кабинет занят в 10:00 — выберите другое время или кабинет");
    dialogs.closeNext();

    // The service's conflict.
    fill(QStringLiteral("12:00"));
    page->add();
    serviceSays(R"({"conflict":true,"time":"12:30"})");
    EXPECT_EQ(dialogs.shown.value(1), "message: ⛔ Кабинет занят в 12:30 — выберите другое время или кабинет");
    dialogs.closeNext();

    // Week 3 (2024-05-20) is taken: the banner names it and nothing is made.
    fill(QStringLiteral("14:30"), QStringLiteral("4"));
    page->add();
    serviceSays("not json");
    EXPECT_EQ(page->banner(), "Конфликт! Кабинет занят: 2024-05-20 15:00");
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(lessonCount(), 2);
    EXPECT_EQ(page->date(), "2024-05-06");
    EXPECT_EQ(page->repeat(), "4");
    EXPECT_FALSE(page->adding());

    // The banner stays until an add passes the weekly check.
    page->setRepeat(QStringLiteral("2"));
    page->add();
    serviceSays(R"({"conflict":false})");
    EXPECT_EQ(page->banner(), "");
    EXPECT_EQ(lessonCount(), 4);
}

TEST_F(SchedulePage, NothingChosenAddsNothingButStillAsksTheService)
{
    page->setDate(QStringLiteral("2024-05-06"));
    page->setHours(QString());   // emptied fields count as 0
    page->setRepeat(QString());
    page->add();
    ASSERT_EQ(net.pendingCount(), 1);
    EXPECT_EQ(json::stringify(json::parse(net.pending().body).value()),
              R"({"date":"2024-05-06","room_id":0,"start":900,"duration":0})");
    serviceSays(R"({"conflict":false})");
    EXPECT_EQ(saves(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(page->adding());
}

// The date typed the Russian way is the same day; a date that does not read is said under
// the field and stops the add before anything is asked.
TEST_F(SchedulePage, TypedDatesReadOrSayWhatIsWrong)
{
    fill(QStringLiteral("12:00"));
    page->setDate(QStringLiteral("06.05.2024"));
    EXPECT_EQ(page->form().date, QStringLiteral("2024-05-06"));
    EXPECT_EQ(page->pickerDate(), QStringLiteral("2024-05-06"));

    struct Bad {
        const char *text, *message;
    };
    for (const Bad &bad : {Bad{"2027-02-30", "Неверная дата: такого дня нет"},
                           Bad{"30 февраля", "Неверная дата: введите ДД.ММ.ГГГГ"}}) {
        page->setDate(QString::fromUtf8(bad.text));
        EXPECT_EQ(page->dateError(), QString()) << bad.text;   // not while typing
        page->add();
        EXPECT_EQ(page->dateError(), QString::fromUtf8(bad.message)) << bad.text;
        EXPECT_EQ(net.pendingCount(), 0) << bad.text;
        EXPECT_FALSE(page->adding());
        page->setDate(QString::fromUtf8(bad.text));
        EXPECT_FALSE(page->dateError().isEmpty()) << "the same text keeps its message";
    }
    page->setDate(QStringLiteral("2027-02-3"));
    EXPECT_EQ(page->dateError(), QString());
    page->checkDate();   // the field was left
    EXPECT_EQ(page->dateError(), QString());
    page->setDate(QStringLiteral("2027-02-"));
    page->checkDate();
    EXPECT_FALSE(page->dateError().isEmpty());

    // A day from the calendar is written the Russian way and clears the message.
    page->pickDate(2024, 5, 6);
    EXPECT_EQ(page->date(), QStringLiteral("06.05.2024"));
    EXPECT_EQ(page->dateError(), QString());
    page->pickDate(2024, 2, 30);   // no such day: nothing changes
    EXPECT_EQ(page->date(), QStringLiteral("06.05.2024"));
    page->add();
    ASSERT_EQ(net.pendingCount(), 1);
    EXPECT_EQ(json::stringify(json::parse(net.pending().body).value()),
              R"({"date":"2024-05-06","room_id":7,"start":720,"duration":60})");
    serviceSays(R"({"conflict":false})");
    ASSERT_EQ(saves(), 1);
    EXPECT_EQ(doc()[u"lessons"].toArray().back()[u"date"].toString(), QStringLiteral("2024-05-06"));
}

TEST_F(SchedulePage, HeldDebitsAndReannouncesOnlyItsRow)
{
    Recorder rec(page->lessons());
    page->markHeld(20);
    saved();
    EXPECT_EQ(rec.log, QStringList{"change 0-0"});
    EXPECT_EQ(page->lessons()->get(0, "statusLabel").toString(), "Проведён");
    EXPECT_EQ(page->lessons()->get(0, "statusKind").toString(), "ok");
    EXPECT_FALSE(page->lessons()->get(0, "scheduled").toBool());
    EXPECT_TRUE(page->lessons()->get(0, "paid").toBool());
    EXPECT_EQ((*student(1))[u"balance"].toDouble(), 2);

    page->cancelLesson(21);
    saved();
    page->togglePaid(21);
    saved();
    EXPECT_EQ(page->lessons()->get(1, "statusLabel").toString(), "Отменён");
    EXPECT_TRUE(page->lessons()->get(1, "paid").toBool());
    EXPECT_EQ((*student(1))[u"balance"].toDouble(), 2);

    page->remove(20);
    saved();
    EXPECT_EQ(page->lessons()->count(), 1);
    EXPECT_EQ((*student(1))[u"balance"].toDouble(), 2);
    EXPECT_EQ(saves(), 4);
}

TEST_F(SchedulePage, HomeworkEditorSavesAsTypedAndClosesAfterTheSave)
{
    page->editHomework(21);
    EXPECT_EQ(page->homeworkLesson(), 21);
    EXPECT_EQ(page->homeworkText(), "стр. 5");
    page->editHomework(20);   // one editor at a time
    EXPECT_EQ(page->homeworkText(), "");
    page->setHomeworkText(QStringLiteral("  №3 "));
    page->saveHomework();
    EXPECT_EQ(page->lessons()->get(0, "homework").toString(), "  №3 ");
    EXPECT_EQ(page->homeworkLesson(), 20) << "open until the save has ended";
    saved();
    EXPECT_EQ(page->homeworkLesson(), 0);

    page->editHomework(21);
    page->setHomeworkText(QString());
    page->closeHomework();
    EXPECT_EQ(page->lessons()->get(1, "homework").toString(), "стр. 5");
    EXPECT_EQ(saves(), 1);

    // The lesson removed elsewhere closes its editor.
    page->editHomework(21);
    arrivesFromElsewhere(R"({"version":9,"lessons":[]})", 9);
    EXPECT_EQ(page->homeworkLesson(), 0);
    EXPECT_TRUE(page->noLessons());
}

TEST_F(SchedulePage, ChoicesAndTheirSections)
{
    QStringList who;
    for (const QVariant &v : page->whoOptions())
        who << v.toMap().value("text").toString() + (v.toMap().value("section").toBool() ? "/" : "");
    EXPECT_EQ(who, (QStringList{"Кто: ученик или группа", "Ученики/", "Анна", "Борис", "Группы/", "👥 Хор"}));
    EXPECT_EQ(page->roomOptions().size(), 3);

    page->setWhoIndex(5);
    EXPECT_EQ(page->form().who, -5);
    // A section title is passed over in the direction of travel, as arrow keys go.
    page->setWhoIndex(4);
    EXPECT_EQ(page->whoIndex(), 3);
    page->setWhoIndex(4);
    EXPECT_EQ(page->whoIndex(), 5);
    page->setWhoIndex(0);
    page->setWhoIndex(1);
    EXPECT_EQ(page->whoIndex(), 2);

    // Hours 0..12; minutes step by 5 within 0..59; repeat 1..52.
    page->setHours(QStringLiteral("12"));
    page->stepHours(1);
    EXPECT_EQ(page->hours(), "12");
    page->setMinutes(QStringLiteral("7"));
    page->stepMinutes(1);
    EXPECT_EQ(page->minutes(), "10");
    page->stepMinutes(-1);
    EXPECT_EQ(page->minutes(), "5");
    page->setRepeat(QString());
    page->stepRepeat(1);
    EXPECT_EQ(page->repeat(), "1");

    // The chosen group and room are gone on another device: nothing stays chosen.
    page->setWhoIndex(5);
    page->setRoomIndex(2);
    EXPECT_EQ(page->form().room, 8);
    arrivesFromElsewhere(R"({"version":9,"students":[{"id":1,"name":"Анна"}],"groups":[],"rooms":[{"id":7,"name":"Зал"}],"lessons":[]})", 9);
    EXPECT_EQ(page->form().who, 0);
    EXPECT_EQ(page->form().room, 0);
    EXPECT_EQ(page->whoIndex(), 0);
}

} // namespace
