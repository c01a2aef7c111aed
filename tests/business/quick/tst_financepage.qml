import QtQuick
import QtTest
import Kavri
import Kavri.Core
import Kavri.Test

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
        name: "FinancePage"
        when: windowShown

        // March: a held paid lesson counts, a held unpaid and a paid scheduled one do not.
        readonly property string studio: JSON.stringify({
            version: 1, next_id: 50, students: [],
            lessons: [
                { id: 1, date: "2026-03-02", status: "done", paid: true, price: 1500 },
                { id: 2, date: "2026-03-03", status: "done", paid: false, price: 700 },
                { id: 3, date: "2026-03-04", status: "scheduled", paid: true, price: 900 },
                { id: 4, date: "2026-04-01", status: "done", paid: true, price: 1000 }
            ],
            transactions: [
                { id: 10, type: "income", amount: 500, category: "Пакеты", note: "", date: "2026-03-05" },
                { id: 11, type: "expense", amount: 2500, category: "Аренда", note: "зал", date: "2026-03-06" }
            ]
        })

        function openPage(doc) {
            Bench.reset()
            Bench.signInWith(doc)
            const shell = shellModel
            const layout = createTemporaryObject(layoutComponent, root, { shell: shell })
            App.root.goToPage("finance")
            tryVerify(() => findChild(layout, "financeModel") !== null)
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
            return ["Уроки (авто)", "Прочие доходы", "Расходы", "Чистая прибыль"]
                .map(l => findChild(layout, "card" + l).num)
        }

        function test_monthTotalsAndNetTone() {
            const layout = openPage(studio)
            const model = findChild(layout, "financeModel")
            setField(findChild(layout, "monthField"), "2026-03")
            compare(model.month, "2026-03")
            compare(cardNums(layout), ["1500 ₽", "500 ₽", "2500 ₽", "-500 ₽"])
            compare(findChild(layout, "cardЧистая прибыль").tone, "bad")
            compare(String(findChild(findChild(layout, "cardЧистая прибыль"), "statValue").color), "#e74c3c")
            compare(findChild(layout, "cardУроки (авто)").tone, "")
            compare(model.rows.count, 2)
            compare(model.rows.get(1, "amount"), "−2500 ₽")
            compare(model.rows.get(1, "sub"), "2026-03-06 • зал")
            verify(!findChild(layout, "noRows").visible)

            // Deleting the expense changes the totals at once; the net turns green.
            model.remove(11)
            compare(cardNums(layout)[3], "2000 ₽")
            compare(findChild(layout, "cardЧистая прибыль").tone, "ok")
            compare(String(findChild(findChild(layout, "cardЧистая прибыль"), "statValue").color), "#2ecc71")
            compare(Bench.lastPath(), "/api/v2/data")

            // "›": April has the lesson only, and no transactions.
            mouseClick(findChild(layout, "monthForward"))
            compare(model.month, "2026-04")
            compare(cardNums(layout), ["1000 ₽", "0 ₽", "0 ₽", "1000 ₽"])
            verify(findChild(layout, "noRows").visible)

            // An empty picker is all time.
            setField(findChild(layout, "monthField"), "")
            compare(model.month, "")
            compare(cardNums(layout)[0], "2500 ₽")
            compare(model.rows.count, 1)
        }

        function test_addExpense() {
            const layout = openPage(studio)
            const model = findChild(layout, "financeModel")
            setField(findChild(layout, "monthField"), "2026-03")

            // The kind resets the category to its first.
            const kind = findChild(layout, "kindSelect")
            kind.forceActiveFocus()
            keyClick(Qt.Key_Down)   // opens the list
            tryVerify(() => kind.popup.opened)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryVerify(() => !kind.popup.visible)
            compare(model.kind, "expense")
            compare(model.category, "Аренда")
            compare(findChild(layout, "categorySelect").currentText, "Аренда")

            // 0 and negative amounts add nothing.
            const amount = findChild(layout, "amountField")
            const sent = Bench.sentCount()
            for (const bad of ["0", "-5", "abc"]) {
                setField(amount, bad)
                mouseClick(findChild(layout, "addButton"))
            }
            compare(Bench.sentCount(), sent)

            setField(amount, "800,5")
            setField(findChild(layout, "noteField"), "  ads  ")
            mouseClick(findChild(layout, "addButton"))
            compare(Bench.sentCount(), sent + 1)
            // Dated today, so not in March's list.
            compare(model.rows.count, 2)
            compare(cardNums(layout)[2], "2500 ₽")
            compare(amount.text, "800,5", "the form keeps its values until the save has ended")

            Bench.answer('{"version":2}')
            tryCompare(amount, "text", "")
            compare(findChild(layout, "noteField").text, "")
            compare(model.kind, "expense")
            compare(model.category, "Аренда")

            const today = new Date().toISOString().slice(0, 10)
            setField(findChild(layout, "monthField"), today.slice(0, 7))
            const last = model.rows.count - 1
            compare(model.rows.get(last, "title"), "📤 Аренда")
            compare(model.rows.get(last, "sub"), today + " • ads")
            compare(model.rows.get(last, "amount"), "−800.5 ₽")
            verify(!model.rows.get(last, "income"))

            // Enter in the amount field adds too.
            setField(amount, "100")
            keyClick(Qt.Key_Return)
            compare(Bench.sentCount(), sent + 2)
        }

        function test_documentWithoutTransactions() {
            const layout = openPage('{"version":1,"next_id":1,"students":[]}')
            const model = findChild(layout, "financeModel")
            compare(cardNums(layout), ["0 ₽", "0 ₽", "0 ₽", "0 ₽"])
            compare(findChild(layout, "cardЧистая прибыль").tone, "ok")
            verify(findChild(layout, "noRows").visible)
            setField(findChild(layout, "amountField"), "1200")
            mouseClick(findChild(layout, "addButton"))
            compare(model.rows.count, 1)
            compare(model.rows.get(0, "title"), "📥 Уроки")
            compare(model.rows.get(0, "amount"), "+1200 ₽")
            compare(cardNums(layout)[1], "1200 ₽")
        }
    }
}
