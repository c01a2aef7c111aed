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
        name: "ReportsPage"
        when: windowShown

        // May 2024: Анна 3 held (one unpaid) and 1 cancelled; a group lesson; Борис only
        // scheduled; Вера's name carries the separator.
        // A teacher's document: the page is the same for the owner and a teacher.
        readonly property string studio: JSON.stringify({
            version: 1, next_id: 50, role: "teacher",
            students: [
                { id: 1, name: "Анна", balance: 5 },
                { id: 2, name: "Борис", balance: 1 },
                { id: 3, name: "Вера; мл.", balance: 2 }
            ],
            lessons: [
                { id: 10, student_id: 1, date: "2024-05-02", status: "done", paid: true, price: 1500 },
                { id: 11, student_id: 1, date: "2024-05-03", status: "done", paid: true, price: 1500.5 },
                { id: 12, student_id: 1, date: "2024-05-04", status: "done", paid: false, price: 700 },
                { id: 13, student_id: 1, date: "2024-05-05", status: "cancelled", price: 1500 },
                { id: 14, student_id: 0, group_id: 9, date: "2024-05-06", status: "done", paid: true, price: 400 },
                { id: 15, student_id: 2, date: "2024-05-07", status: "scheduled", price: 900 },
                { id: 16, student_id: 3, date: "2024-05-08", status: "cancelled" },
                { id: 17, student_id: 1, date: "2024-06-01", status: "done", paid: true, price: 1000 }
            ]
        })

        function openPage(doc) {
            Bench.reset()
            Bench.signInWith(doc)
            const layout = createTemporaryObject(layoutComponent, root, { shell: shellModel })
            App.root.goToPage("reports")
            tryVerify(() => findChild(layout, "reportsModel") !== null)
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

        function cardNums(layout) {
            return ["Доход за месяц", "Уроков проведено", "Посещаемость", "Долги"]
                .map(l => findChild(layout, "card" + l).num)
        }

        function test_monthFiguresAndRows() {
            const layout = openPage(studio)
            const model = findChild(layout, "reportsModel")
            compare(model.month, new Date().toISOString().slice(0, 7), "opens on the current UTC month")
            setField(findChild(layout, "monthField"), "2024-05")
            compare(model.month, "2024-05")
            compare(cardNums(layout), ["3400.5 ₽", "4", "67%", "700 ₽"])
            compare(model.rows.count, 2)
            compare(model.rows.get(0, "name"), "Анна")
            compare(model.rows.get(0, "sub"), "проведено: 3 • отменено: 1 • посещаемость: 75%")
            compare(model.rows.get(0, "paid"), "3000.5 ₽")
            compare(model.rows.get(0, "balance"), "пакет: 5")
            verify(!model.rows.get(0, "balanceLow"))
            compare(model.rows.get(1, "sub"), "проведено: 0 • отменено: 1 • посещаемость: 0%")
            verify(model.rows.get(1, "balanceLow"))
            tryVerify(() => findChild(layout, "reportRow1") !== null)
            verify(!findChild(layout, "noRows").visible)
            if (Studio.grabDir() !== "")
                grabImage(root).save(Studio.grabDir() + "/reports-teacher-" + Theme.name + ".png")

            // A month without held or cancelled lessons.
            setField(findChild(layout, "monthField"), "2024-07")
            compare(cardNums(layout), ["0 ₽", "0", "0%", "0 ₽"])
            compare(model.rows.count, 0)
            verify(findChild(layout, "noRows").visible)

            // An empty month is all time.
            setField(findChild(layout, "monthField"), "")
            compare(model.month, "")
            compare(cardNums(layout)[1], "5")
        }

        function test_downloadSavesTheFile() {
            const layout = openPage(studio)
            setField(findChild(layout, "monthField"), "2024-05")

            // Cancelling the save dialog ends silently.
            mouseClick(findChild(layout, "downloadButton"))
            compare(Studio.lastDialog(), "save: otchet-2024-05.csv")
            compare(Studio.lastSaveType(), "CSV")
            Studio.choosePath("")
            compare(Studio.lastDialog(), "save: otchet-2024-05.csv")

            const path = Studio.tempPath("otchet-2024-05.csv")
            mouseClick(findChild(layout, "downloadButton"))
            Studio.choosePath(path)
            compare(Studio.lastDialog(), "message: ✅ Файл сохранён:\n" + path)
            Studio.closeMessage()
            compare(Studio.readFile(path),
                    "\uFEFFУченик;Проведено;Отменено;Посещаемость %;Оплачено руб;Остаток пакета\n"
                    + "Анна;3;1;75;3000.5;5\n"
                    + "\"Вера; мл.\";0;1;0;0;2\n"
                    + "\n"
                    + "ИТОГО;4;2;67;3400.5;")
        }
    }
}
