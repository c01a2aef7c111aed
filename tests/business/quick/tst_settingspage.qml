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
        name: "SettingsPage"
        when: windowShown

        readonly property var studio: ({
            version: 3, next_id: 9, extra: { "kept": [1.5, 0, "Ёж"] },
            teachers: [{ id: 2, name: "Ира", login: "ira" }],
            students: [
                { id: 1, name: "Анна \"А\"", phone: "", tel: "+7 900", balance: -2, teacher_id: 2 },
                { id: 3, name: "Борис" }
            ]
        })

        function openPage() {
            Bench.reset()
            Bench.signInWith(JSON.stringify(studio))
            const layout = createTemporaryObject(layoutComponent, root, { shell: shellModel })
            App.root.goToPage("settings")
            tryVerify(() => findChild(layout, "settingsModel") !== null)
            waitForRendering(layout)
            return layout
        }

        // Scrolls the page until the item is in the window, so a click reaches it.
        function reveal(layout, item) {
            const frame = findChild(layout, "settingsPage")
            waitForRendering(frame)   // an answer opened a moment ago moves what is below it
            const y = item.mapToItem(frame, 0, 0).y
            if (y < 0)
                frame.contentY += y - 20
            else if (y + item.height > frame.height)
                frame.contentY += y + item.height - frame.height + 20
            waitForRendering(frame)
            return item
        }

        function today() { return new Date().toISOString().slice(0, 10) }

        // "📅 Календарь в телефоне": on this machine's own service it says why there is no
        // link; with the studio's server it copies the caller's feed and names it.
        function test_calendarLink() {
            const layout = openPage()
            const copy = reveal(layout, findChild(layout, "calendarCopyButton"))
            const sent = Bench.sentCount()
            mouseClick(copy)
            verify(Studio.lastDialog().indexOf("на этом компьютере") > 0)
            verify(Studio.lastDialog().indexOf("--") < 0, "in a tutor's words, no command-line option")
            compare(Bench.sentCount(), sent)
            Studio.closeMessage()

            Bench.setServiceUrl("https://crm.example.ru/")
            try {
                mouseClick(copy)
                verify(Bench.lastRequest().startsWith("POST https://crm.example.ru/api/calendar_link {\"time_zone\":"))
                Bench.answer('{"path":"/cal/feed.ics"}')
                compare(Bench.clipboard(), "https://crm.example.ru/cal/feed.ics")
                verify(Studio.lastDialog().startsWith("message: 📅 Ссылка на календарь скопирована:\nhttps://crm.example.ru/cal/feed.ics"))
                Studio.closeMessage()

                mouseClick(reveal(layout, findChild(layout, "calendarRevokeButton")))
                verify(Studio.lastDialog().startsWith("confirm: Отозвать ссылку на календарь?"))
                Studio.answerQuestion(true)
                verify(Bench.lastRequest().startsWith("DELETE https://crm.example.ru/api/calendar_link"))
                Bench.answer('{"ok":true}')
                compare(Studio.lastDialog(), "message: Ссылка отозвана")
                Studio.closeMessage()
            } finally {
                Bench.setServiceUrl("http://127.0.0.1:9")
            }
        }

        function test_exportsThroughTheSaveDialog() {
            const layout = openPage()
            const downloads = Bench.downloads().length

            // The backup: the dialog offers the dated name, the file is written where the
            // user chose, and the path is shown.
            mouseClick(findChild(layout, "backupButton"))
            compare(Studio.lastDialog(), "save: kavri-backup-" + today() + ".json")
            compare(Studio.lastSaveType(), "JSON")
            const backup = Studio.tempPath("копия.json")
            Studio.choosePath(backup)
            compare(Studio.lastDialog(), "message: ✅ Файл сохранён:\n" + backup)
            Studio.closeMessage()
            const text = Studio.readFile(backup)
            verify(text.startsWith('{\n  "version": 3,\n  "next_id": 9,\n  "extra": {\n    "kept": [\n      1.5,\n      0,'))
            compare(JSON.parse(text), JSON.parse(Studio.document()))

            // The students: BOM, every field quoted, the teacher's name looked up.
            mouseClick(findChild(layout, "studentsButton"))
            compare(Studio.lastDialog(), "save: students-" + today() + ".csv")
            compare(Studio.lastSaveType(), "CSV")
            const csv = Studio.tempPath("students.csv")
            Studio.choosePath(csv)
            Studio.closeMessage()
            compare(Studio.readFile(csv),
                    '\uFEFF"Имя";"Телефон";"Пакет (уроков)";"Преподаватель";"Email";"Email родителя"\n'
                    + '"Анна ""А""";"+7 900";"-2";"Ира";"";""\n"Борис";"";"0";"";"";""')

            // Cancelling ends silently; a write that fails goes to Downloads, and says so.
            mouseClick(findChild(layout, "studentsButton"))
            Studio.closeMessage()
            compare(Studio.lastDialog(), "save: students-" + today() + ".csv")
            mouseClick(findChild(layout, "backupButton"))
            Studio.choosePath(Studio.tempPath("no/such/folder/x.json"))
            compare(Studio.lastDialog(), "message: ✅ Файл сохранён в папку загрузок:\nkavri-backup-" + today() + ".json")
            Studio.closeMessage()
            compare(Bench.downloads().slice(downloads), ["kavri-backup-" + today() + ".json"])
            compare(Studio.pendingSaves(), 0, "exporting changes nothing in the document")
        }

        function test_questionsOpenOneByOne() {
            const layout = openPage()
            const entries = [0, 1, 2, 3, 4].map(i => findChild(layout, "question" + i))
            compare(entries.map(e => e.question), ["Как добавить ученика?", "Как работает пакет уроков?",
                                                   "Как дать ученику личный кабинет?", "Как пригласить преподавателя?",
                                                   "Где мои данные хранятся?"])
            verify(entries.every(e => !e.open))
            const closedHeight = entries[3].height
            mouseClick(reveal(layout, entries[3]), 40, 20)
            verify(entries[3].open)
            tryVerify(() => entries[3].height > closedHeight, 1000, "the answer shows")
            mouseClick(reveal(layout, entries[0]), 40, 20)
            verify(entries[0].open && entries[3].open)
            mouseClick(reveal(layout, entries[3]), 40, 20)
            verify(entries[0].open && !entries[3].open)
        }

        function test_supportButtons() {
            const layout = openPage()
            const before = Bench.opened().length
            compare(findChild(layout, "mailButton").text, "✉️ support@kavri.ru")
            for (const name of ["mailButton", "offerButton", "privacyButton"])
                mouseClick(reveal(layout, findChild(layout, name)))
            compare(Bench.opened().slice(before), ["mailto:support@kavri.ru", "http://127.0.0.1:9/offer.html",
                                                   "http://127.0.0.1:9/privacy.html"])
        }
    }
}
