import QtQuick
import QtTest
import Kavri
import Kavri.Core
import Kavri.Test
import KavriTest

Item {
    id: root
    width: 1200
    height: 800

    // One shell for the file: it outlives every layout made from it, as in the program.
    ShellModel { id: shellModel; app: App }
    Component {
        id: layoutComponent
        DesktopLayout { anchors.fill: parent }
    }

    TestCase {
        name: "TodayPage"
        when: windowShown

        function dayOffset(days) {
            return new Date(Date.now() + days * 86400000).toISOString().slice(0, 10)
        }

        function studio() {
            const today = dayOffset(0)
            // A teacher's document: the page is the same for the owner and a teacher.
            return JSON.stringify({
                version: 1, next_id: 50, role: "teacher",
                students: [
                    { id: 1, name: "Анна", balance: 0 },
                    { id: 2, name: "Борис" },
                    { id: 3, name: "Вера", balance: 2 },
                    { id: 4, name: "Глеб", balance: 3 }
                ],
                groups: [{ id: 9, name: "Гитара", student_ids: [] }],
                lessons: [
                    { id: 20, student_id: 4, date: today, time: "14:00", status: "scheduled" },
                    { id: 21, student_id: 0, group_id: 9, date: today, time: "09:00", status: "done" },
                    { id: 22, student_id: 1, date: today, time: "10:30", status: "cancelled" },
                    { id: 23, student_id: 77, date: today, time: "14:00", status: "scheduled" },
                    { id: 24, student_id: 3, date: dayOffset(2), time: "08:00", status: "scheduled" }
                ]
            })
        }

        function openPage(doc) {
            Bench.reset()
            Bench.signInWith(doc)
            const layout = createTemporaryObject(layoutComponent, root, { shell: shellModel })
            App.root.goToPage("dash")
            tryVerify(() => findChild(layout, "todayModel") !== null)
            waitForRendering(layout)
            return layout
        }

        function rows(model) {
            const out = []
            for (let i = 0; i < model.rows.count; ++i)
                out.push([model.rows.get(i, "kind"), model.rows.get(i, "title"), model.rows.get(i, "sub"),
                          model.rows.get(i, "tag"), model.rows.get(i, "tone")].join(" | "))
            return out
        }

        function counters(layout) {
            return ["📚 Уроков сегодня", "💸 Должники", "⏳ Горящие пакеты", "👥 Учеников"]
                .map(l => { const c = findChild(layout, "counter" + l); return c.valueText + " " + c.tone })
        }

        function test_todaysLessonsDebtorsAndPackages() {
            const layout = openPage(studio())
            const model = findChild(layout, "todayModel")
            // Cancelled and other dates' lessons are left out; by start, equal starts in
            // document order; an unknown student is "?".
            compare(rows(model), [
                "heading | Расписание на сегодня |  |  | ",
                "lesson | 09:00 — Гитара | проведён | Проведён | ok",
                "lesson | 14:00 — Глеб | запланирован | В 14:00 | ",
                "lesson | 14:00 — ? | запланирован | В 14:00 | ",
                "heading | 💸 Должники — напомни об оплате |  |  | ",
                "debtor | Анна |  | пакет: 0 урок. | bad",
                "debtor | Борис |  | пакет:  урок. | bad",
                "heading | ⏳ Пакеты заканчиваются — предложи пополнить |  |  | ",
                "expiring | Вера |  | осталось: 2 урок. | "
            ])
            compare(counters(layout), ["3 ", "2 bad", "1 warn", "4 "])
            verify(findChild(layout, "dateLine").text.length > 0)
            // The rows are drawn: the first lesson and the debtor heading are in the view.
            tryVerify(() => findChild(layout, "lessonRow") !== null)
            verify(findChild(layout, "noLessons") === null)
            if (Studio.grabDir() !== "")
                grabImage(root).save(Studio.grabDir() + "/today-teacher-" + Theme.name + ".png")

            // A change of the document shows at once: the lesson at 14:00 is held.
            Studio.setDocument(JSON.stringify({ students: [{ id: 4, name: "Глеб", balance: 3 }], groups: [] }))
            compare(rows(model), [
                "heading | Расписание на сегодня |  |  | ",
                "lesson | 09:00 — ? | проведён | Проведён | ok",
                "lesson | 14:00 — Глеб | запланирован | В 14:00 | ",
                "lesson | 14:00 — ? | запланирован | В 14:00 | "
            ])
            compare(counters(layout), ["3 ", "0 ok", "0 ok", "1 "])
        }

        function test_noLessonsToday() {
            const layout = openPage('{"version":1,"next_id":1}')
            const model = findChild(layout, "todayModel")
            compare(rows(model), ["heading | Расписание на сегодня |  |  | ",
                                  "empty | Сегодня уроков нет 🎉 |  |  | "])
            tryVerify(() => findChild(layout, "noLessons") !== null)
            compare(findChild(layout, "noLessons").text, "Сегодня уроков нет 🎉")
            compare(counters(layout), ["0 ", "0 ok", "0 ok", "0 "])
            // The quick-start panel arrives above the head and the page still opens at its top.
            const frame = findChild(layout, "pageLoader").item
            verify(shellModel.onboardShown)
            waitForRendering(layout)
            compare(frame.contentY, frame.originY)
        }

        function test_testButton_data() {
            return [
                { tag: "granted", permission: "granted", shown: 1, message: "" },
                { tag: "denied", permission: "denied", shown: 0,
                  message: "message: Разрешение отклонено — включи: Настройки Windows → Система → Уведомления" },
                // Undecided: the host has no notification command, so nothing at all.
                { tag: "undecided", permission: "default", shown: 0, message: "" }
            ]
        }

        function test_testButton(data) {
            const layout = openPage('{"version":1,"next_id":1}')
            Bench.setPermission(data.permission)
            const before = Bench.notifications().length
            const lastDialog = Studio.lastDialog()
            mouseClick(findChild(layout, "testButton"))
            const shown = Bench.notifications().slice(before)
            compare(shown.length, data.shown)
            if (data.shown)
                compare(shown[0], "🔔 Тест Kavri CRM|Уведомления работают!")
            if (data.message !== "") {
                compare(Studio.lastDialog(), data.message)
                Studio.closeMessage()
            } else {
                compare(Studio.lastDialog(), lastDialog)
            }
            // Every press sends again.
            if (data.shown) {
                mouseClick(findChild(layout, "testButton"))
                compare(Bench.notifications().length, before + 2)
            }
        }
    }
}
