import QtQuick
import QtTest
import Kavri
import Kavri.Core
import Kavri.Test
import KavriTest

Rectangle {
    id: root
    width: 1000
    height: 800
    color: Theme.bg

    Component {
        id: pageComponent
        JournalPage { width: root.width; height: root.height }
    }

    TestCase {
        name: "JournalPage"
        when: windowShown

        readonly property string report: "Отчёт о занятиях | Анна\n"
            + "Период: 2024-05\n"
            + "Проведено уроков: 3\n"
            + "Средняя оценка: 5.0 / 5\n"
            + "Пройденные темы: Аккорды, Гаммы\n"
            + "Остаток пакета: 3 уроков\n"
            + "Спасибо, что занимаетесь с нами! Kavri CRM"

        function init() {
            Theme.compactLayout = false
            Bench.setClipboardRefused(false)
            Studio.setNow("2024-05-15T12:00:00Z")
            Studio.setDocument(JSON.stringify({
                students: [{ id: 1, name: "Анна", balance: 3 }, { id: 2, name: "Иван" }],
                groups: [{ id: 5, name: "Гитара", student_ids: [1] }],
                lessons: [
                    { id: 20, student_id: 1, status: "done", date: "2024-05-02", time: "15:00", grade: 5, topic: "Гаммы" },
                    { id: 21, student_id: 1, status: "done", date: "2024-05-10", time: "09:00" },
                    { id: 22, student_id: 1, status: "done", date: "2024-05-02", time: "18:00", topic: "Аккорды" },
                    { id: 23, student_id: 1, status: "scheduled", date: "2024-05-11", time: "09:00" },
                    { id: 24, student_id: 0, group_id: 5, status: "done", date: "2024-05-12", time: "09:00" }
                ]
            }))
        }
        function cleanup() {
            Studio.setNow("")
            Bench.setClipboardRefused(false)
        }

        function lesson(id) {
            return JSON.parse(Studio.document()).lessons.find(l => l.id === id)
        }
        function cardValues(page) {
            return ["Уроков проведено", "Средняя оценка", "Тем пройдено"].map(l => findChild(page, "card_" + l).num)
        }
        function choose(select, index) {
            mouseClick(select)
            tryVerify(() => select.popup.opened)
            const steps = index - select.highlightedIndex
            for (let i = 0; i < Math.abs(steps); ++i)
                keyClick(steps > 0 ? Qt.Key_Down : Qt.Key_Up)
            keyClick(Qt.Key_Return)
            tryVerify(() => !select.popup.opened)
        }
        function openStudent(page, index) {
            const select = findChild(page, "studentChoice")
            compare(select.model, ["Выберите ученика", "Анна", "Иван"])
            verify(!findChild(page, "reportButton").visible)
            choose(select, index)
            tryVerify(() => findChild(page, "reportButton").visible)
        }
        function type(text) {
            for (const ch of text)
                keyClick(ch)
        }

        function test_gradesAndTopics() {
            const page = createTemporaryObject(pageComponent, root)
            const model = findChild(page, "journalModel")
            openStudent(page, 1)
            // Held individual lessons only, newest first by date and time.
            compare(model.lessons.count, 3)
            compare([0, 1, 2].map(i => model.lessons.get(i, "lessonId")), [21, 22, 20])
            tryVerify(() => findChild(page, "card_Средняя оценка") !== null)
            compare(cardValues(page), ["3", "5.0", "2"])
            tryVerify(() => findChild(page, "star_21_4") !== null)

            // A star sets the grade and saves; the marked stars follow it.
            mouseClick(findChild(page, "star_21_4"))
            compare(Studio.pendingSaves(), 1)
            compare(lesson(21).grade, 4)
            Studio.answerSaves()
            tryVerify(() => findChild(page, "star_21_4").on)
            verify(!findChild(page, "star_21_5").on)
            verify(findChild(page, "star_20_5").on)
            compare(cardValues(page)[1], "4.5")

            // The topic is stored when its field loses focus, and not before.
            const field21 = findChild(page, "topic_21")
            compare(field21.text, "")
            mouseClick(field21)
            type("Vocal")
            compare(Studio.pendingSaves(), 0)
            const field22 = findChild(page, "topic_22")
            compare(field22.text, "Аккорды")
            mouseClick(field22)
            compare(lesson(21).topic, "Vocal")
            Studio.answerSaves()
            tryCompare(findChild(page, "topicLine_21"), "text", "Vocal")
            compare(cardValues(page)[2], "3")

            // Leaving a field unchanged still saves it; emptying one stores "".
            root.forceActiveFocus()
            compare(Studio.pendingSaves(), 1)
            compare(lesson(22).topic, "Аккорды")
            Studio.answerSaves()
            const field20 = findChild(page, "topic_20")
            mouseClick(field20)
            field20.selectAll()
            keyClick(Qt.Key_Delete)
            root.forceActiveFocus()
            compare(lesson(20).topic, "")
            Studio.answerSaves()
            tryCompare(findChild(page, "topicLine_20"), "text", "тема не указана")

            mouseClick(findChild(page, "reportButton"))
            grabPictures(page)
        }

        // KAVRI_GRAB_DIR=folder saves the page in both themes, wide and narrow, to look at.
        function grabPictures(page) {
            const dir = Studio.grabDir()
            if (dir === "")
                return
            for (const theme of ["light", "dark"]) {
                for (const width of [1000, 500]) {
                    Theme.name = theme
                    Theme.compactLayout = width < 768
                    page.width = width
                    wait(400)
                    let done = false
                    page.grabToImage(r => { r.saveToFile(dir + "/journal-" + theme + "-" + width + ".png"); done = true })
                    tryVerify(() => done)
                }
            }
            Theme.name = "light"
            page.width = Qt.binding(() => root.width)
        }

        function test_parentReport() {
            const page = createTemporaryObject(pageComponent, root)
            openStudent(page, 1)
            const banner = findChild(page, "banner")
            verify(!banner.visible)

            mouseClick(findChild(page, "reportButton"))
            compare(Bench.clipboard(), report)
            compare(banner.text, "Отчёт для родителя скопирован — вставьте в WhatsApp/Telegram!")
            verify(banner.visible)

            // A clipboard that refuses: the report itself, to copy by hand.
            Bench.setClipboardRefused(true)
            mouseClick(findChild(page, "reportButton"))
            compare(banner.text, report)

            // The banner stays with another student; a student without lessons says so.
            choose(findChild(page, "studentChoice"), 2)
            verify(banner.visible)
            tryVerify(() => findChild(page, "emptyText").visible)
            compare(findChild(page, "emptyText").text,
                    "Нет проведённых уроков — отметьте уроки как Проведён в Расписании")
            compare(findChild(page, "card_Уроков проведено").num, "0")
            compare(findChild(page, "card_Средняя оценка").num, "—")

            // The chosen student is deleted elsewhere: button, cards and list go.
            Studio.setDocument(JSON.stringify({ students: [{ id: 1, name: "Анна", balance: 3 }] }))
            tryVerify(() => !findChild(page, "reportButton").visible)
            verify(!findChild(page, "journalCards").visible)
            verify(!findChild(page, "emptyText").visible)
            compare(findChild(page, "studentChoice").currentIndex, -1)
        }
    }
}
