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
        name: "SchedulePage"
        when: windowShown

        // Anna (3 lessons left) has a lesson in "Зал" on 2024-05-20 at 15:00.
        readonly property string studio: JSON.stringify({
            version: 1, next_id: 50,
            students: [{ id: 1, name: "Анна", balance: 3 }],
            groups: [{ id: 2, name: "<b>Хор</b>", balance: 0, student_ids: [1] }],
            rooms: [{ id: 7, name: "Зал" }],
            lessons: [{ id: 10, student_id: 1, date: "2024-05-20", time: "15:00", duration: 60, price: 900,
                        status: "scheduled", paid: false, room_id: 7, homework: "" }]
        })

        function openPage(doc) {
            Bench.reset()
            Bench.signInWith(doc)
            const layout = createTemporaryObject(layoutComponent, root, { shell: shellModel })
            App.root.goToPage("schedule")
            tryVerify(() => findChild(layout, "scheduleModel") !== null)
            waitForRendering(layout)
            return layout
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function setField(field, text) {
            mouseClick(field)
            keySequence(StandardKey.SelectAll)
            keyClick(Qt.Key_Delete)
            typeText(text)
        }

        function shown(layout, name) {
            const item = findChild(layout, name)
            return item !== null && item.visible
        }

        function test_weeklySeriesThroughTheForm() {
            const layout = openPage(studio)
            const model = findChild(layout, "scheduleModel")
            const who = findChild(layout, "whoSelect")
            compare(who.displayText, "Кто: ученик или группа")
            compare(findChild(layout, "roomSelect").displayText, "Без кабинета")
            compare(findChild(layout, "timeField").text, "15:00")
            compare(findChild(layout, "hoursField").text, "1")
            compare(findChild(layout, "minutesField").text, "0")
            compare(findChild(layout, "priceField").text, "500")
            compare(findChild(layout, "repeatField").text, "1")

            // Down opens the list; in it the arrow keys pass over the section titles: the
            // student, then the group.
            who.forceActiveFocus()
            const pick = (keys) => {
                keyClick(Qt.Key_Down)
                tryVerify(() => who.popup.opened)
                for (const k of keys)
                    keyClick(k)
                keyClick(Qt.Key_Return)
                tryVerify(() => !who.popup.visible)
            }
            pick([Qt.Key_Down])
            compare(who.displayText, "Анна")
            pick([Qt.Key_Down])
            compare(who.displayText, "👥 <b>Хор</b>")
            pick([Qt.Key_Up])
            compare(who.displayText, "Анна")
            const room = findChild(layout, "roomSelect")
            room.forceActiveFocus()
            keyClick(Qt.Key_Down)
            tryVerify(() => room.popup.opened)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryVerify(() => !room.popup.visible)
            compare(room.displayText, "Зал")

            setField(findChild(layout, "dateField"), "2024-12-18")
            setField(findChild(layout, "timeField"), "15:30")
            for (let i = 0; i < 3; ++i)
                mouseClick(findChild(layout, "repeatFieldUp"))
            compare(findChild(layout, "repeatField").text, "4")
            mouseClick(findChild(layout, "minutesFieldUp"))
            compare(findChild(layout, "minutesField").text, "5")
            setField(findChild(layout, "priceField"), "1200")

            mouseClick(findChild(layout, "addButton"))
            compare(Bench.lastPath(), "/api/conflict_check")
            verify(!findChild(layout, "addButton").enabled, "one add at a time")
            Bench.answer('{"conflict":false}')
            compare(model.lessons.count, 5)
            compare(findChild(layout, "dateField").text, "2024-12-18", "kept until the save has ended")
            Studio.answerSaves()
            compare(findChild(layout, "dateField").text, "")
            compare(findChild(layout, "repeatField").text, "1")
            compare(who.displayText, "Анна")
            compare(findChild(layout, "roomSelect").displayText, "Зал")
            compare(findChild(layout, "timeField").text, "15:30")
            compare(findChild(layout, "minutesField").text, "5")
            compare(findChild(layout, "priceField").text, "1200")
            verify(findChild(layout, "addButton").enabled)

            // Four weeks over the year's end, ids from next_id, listed by date.
            const doc = JSON.parse(Studio.document())
            compare(doc.next_id, 54)
            compare(doc.lessons.slice(1).map(l => l.id + " " + l.date),
                    ["50 2024-12-18", "51 2024-12-25", "52 2025-01-01", "53 2025-01-08"])
            compare(model.lessons.get(4, "detail"), "2025-01-08 15:30 • 1 ч 5 мин • 1200 ₽ • 🚪 Зал")
            tryVerify(() => shown(layout, "lesson_50"))

            // The same hours again: the first date is taken, say the message box.
            setField(findChild(layout, "dateField"), "2024-12-25")
            mouseClick(findChild(layout, "addButton"))
            compare(Studio.lastDialog(), "message: ⛔ Кабинет занят в 15:30 — выберите другое время или кабинет")
            Studio.closeMessage()

            // A later week taken: the banner, and nothing made.
            setField(findChild(layout, "dateField"), "2024-12-04")
            setField(findChild(layout, "repeatField"), "3")
            mouseClick(findChild(layout, "addButton"))
            Bench.answer('{"conflict":false}')
            tryVerify(() => shown(layout, "conflictBanner"))
            compare(findChild(layout, "conflictBanner").text, "Конфликт! Кабинет занят: 2024-12-18 15:30")
            compare(model.lessons.count, 5)
            compare(findChild(layout, "dateField").text, "2024-12-04")
        }

        function test_markHeldPaidHomeworkDelete() {
            const layout = openPage(studio)
            const model = findChild(layout, "scheduleModel")
            tryVerify(() => shown(layout, "held_10"))
            compare(findChild(layout, "status_10").text, "Запланирован")
            compare(findChild(layout, "paid_10").text, "Не оплачено")

            mouseClick(findChild(layout, "held_10"))
            tryCompare(findChild(layout, "status_10"), "text", "Проведён")
            compare(findChild(layout, "status_10").kind, "ok")
            verify(!shown(layout, "held_10"))
            verify(!shown(layout, "cancel_10"))
            compare(findChild(layout, "paid_10").text, "Оплачено")
            compare(JSON.parse(Studio.document()).students[0].balance, 2)
            Studio.answerSaves()

            mouseClick(findChild(layout, "paid_10"))
            tryCompare(findChild(layout, "paid_10"), "text", "Не оплачено")
            compare(JSON.parse(Studio.document()).students[0].balance, 2)
            Studio.answerSaves()

            // Homework: typed in the editor, kept as typed, shown once saved.
            mouseClick(findChild(layout, "editHomework_10"))
            const editor = findChild(layout, "homeworkEditor")
            tryVerify(() => editor.visible && editor.activeFocus)
            typeText("p. 12 ")
            mouseClick(findChild(layout, "saveHomework"))
            Studio.answerSaves()
            tryVerify(() => shown(layout, "homework_10"))
            compare(findChild(layout, "homework_10").text, "📚 p. 12 ")
            compare(model.homeworkLesson, 0)
            mouseClick(findChild(layout, "editHomework_10"))
            tryVerify(() => editor.visible && editor.activeFocus)
            keyClick(Qt.Key_Escape)
            compare(model.homeworkLesson, 0)

            mouseClick(findChild(layout, "delete_10"))
            compare(model.lessons.count, 0)
            tryVerify(() => shown(layout, "emptyText"))
            compare(findChild(layout, "emptyText").text, "Нет уроков — добавьте первый!")
            compare(JSON.parse(Studio.document()).students[0].balance, 2)
        }

        // The large studio's list: rows are made only around what is in view.
        function test_longListMakesFewRows() {
            const lessons = []
            for (let i = 0; i < 100000; ++i) {
                const day = 1 + i % 28, month = 1 + Math.floor(i / 28) % 12
                lessons.push({ id: 100 + i, student_id: 1, date: (2020 + Math.floor(i / 336)) + "-"
                                   + (month < 10 ? "0" : "") + month + "-" + (day < 10 ? "0" : "") + day,
                               time: "10:00", duration: 60, price: 500, status: "scheduled", paid: false })
            }
            const layout = openPage(JSON.stringify({ version: 1, next_id: 200000,
                                                     students: [{ id: 1, name: "Анна", balance: 1 }], lessons: lessons }))
            const model = findChild(layout, "scheduleModel")
            const page = findChild(layout, "schedulePage")
            compare(model.lessons.count, 100000)
            tryVerify(() => shown(layout, "lesson_100"))
            verify(page.contentItem.children.length < 100, page.contentItem.children.length + " items")

            page.positionViewAtEnd()
            tryVerify(() => shown(layout, "lesson_100099"))
            verify(page.contentItem.children.length < 100, page.contentItem.children.length + " items")
            verify(model.lessons.rowsMade() < 1000, model.lessons.rowsMade() + " rows made")

            // Held at the end of the list: the row follows.
            mouseClick(findChild(layout, "held_100099"))
            tryCompare(findChild(layout, "status_100099"), "text", "Проведён")
            Studio.answerSaves()
        }

        // A date typed the Russian way is the day; one that is no date is said under the
        // field; the calendar opens under the field, shows its month and takes a click.
        function test_dateTypedOrPicked() {
            const layout = openPage(studio)
            const model = findChild(layout, "scheduleModel")
            const field = findChild(layout, "dateField")
            const error = findChild(layout, "dateError")
            verify(!error.visible)

            setField(field, "30.02.2027")
            mouseClick(findChild(layout, "addButton"))
            verify(!model.adding, "nothing is asked for a day that does not exist")
            tryVerify(() => error.visible && error.height > 0)
            compare(error.text, "Неверная дата: такого дня нет")
            tryVerify(() => error.mapToItem(root, 0, 0).y >= field.mapToItem(root, 0, field.height).y, 1000, "under the field")

            setField(field, "31.01.2027")
            verify(!error.visible, "the message goes once the text changes")

            const button = findChild(layout, "dateCalendarButton")
            mouseClick(button)
            const picker = findChild(layout, "datePicker")
            tryVerify(() => picker.opened)
            const grid = findChild(layout, "datePickerGrid")
            tryVerify(() => picker.height > 200 && picker.width > 200 && grid.height > 150, 1000,
                      "the month is drawn, not a strip")
            compare(findChild(layout, "datePickerMonth").text, "январь 2027")
            mouseClick(findChild(layout, "datePickerForward"))
            compare(findChild(layout, "datePickerMonth").text, "февраль 2027")
            // The grid's days are its content's children.
            const day = Array.from(grid.contentItem.children).find(c => c.objectName === "day_15")
            verify(day.width > 20 && day.height > 20)
            const at = day.mapToItem(root, day.width / 2, day.height / 2)
            verify(at.y > field.mapToItem(root, 0, field.height).y, "the month opens under the field")
            mouseClick(root, at.x, at.y)
            compare(field.text, "15.02.2027")
            tryVerify(() => !picker.visible)
            compare(model.pickerDate, "2027-02-15")
        }
    }
}
