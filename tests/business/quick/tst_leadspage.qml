import QtQuick
import QtTest
import Kavri
import Kavri.Core
import Kavri.Test
import KavriTest

Item {
    id: root
    width: 1200
    // Tall enough that the whole board shows without scrolling.
    height: 1400

    // One shell for the file: it outlives every layout made from it, as in the program.
    ShellModel { id: shellModel; app: App }
    Component {
        id: layoutComponent
        DesktopLayout { anchors.fill: parent }
    }

    TestCase {
        name: "LeadsPage"
        when: windowShown

        readonly property string studio: JSON.stringify({
            version: 1, next_id: 50, students: [{ id: 1, name: "Анна" }],
            leads: [
                { id: 10, name: "Ольга", phone: "+7 900", source: "инста", stage: "new", note: "вечером", created: "2026-03-01" },
                { id: 11, name: "Пётр", phone: "", source: "сайт", stage: "student", note: "", created: "2026-03-02" },
                { id: 12, name: "Рита", phone: "", source: "авито", stage: "archived", note: "", created: "2026-03-03" }
            ]
        })

        function openPage(doc) {
            Bench.reset()
            Bench.signInWith(doc)
            const layout = createTemporaryObject(layoutComponent, root, { shell: shellModel })
            App.root.goToPage("leads")
            tryVerify(() => findChild(layout, "leadsModel") !== null)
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

        function clickCard(layout, id) {
            const card = findChild(layout, "leadCard_" + id)
            tryCompare(card, "opacity", 1)
            mouseClick(card)
        }

        // The dialog once it has slid into place.
        function openedDialog() {
            let dialog = null
            tryVerify(() => (dialog = findChild(root.Window.window.contentItem, "leadDialog")) !== null)
            for (let i = 0; i < dialog.children.length; ++i) {
                const box = dialog.children[i]
                if (box.slide !== undefined)
                    tryCompare(box, "slide", 0)
            }
            return dialog
        }

        function cardNums(layout) {
            return ["Всего лидов", "Стали учениками", "Конверсия", "Ждут звонка"]
                .map(l => findChild(layout, "card" + l).num)
        }

        function counts(model) {
            return model.columns.map(c => c.count)
        }

        function lead(id) {
            return JSON.parse(Studio.document()).leads.find(l => l.id === id)
        }

        function test_boardAndCounters() {
            const layout = openPage(studio)
            const model = findChild(layout, "leadsModel")
            // A lead of an unknown stage counts in the total but stands in no column.
            compare(cardNums(layout), ["3", "1", "33%", "1"])
            compare(model.columns.map(c => c.title),
                    ["🆕 Новые", "📞 На связи", "🎓 Пробный", "✅ Оплатил", "📚 Ученик", "❌ Потерян"])
            compare(counts(model), [1, 0, 0, 0, 1, 0])
            const fresh = findChild(layout, "column_new")
            compare(findChild(fresh, "count").text, "1")
            verify(!findChild(fresh, "empty").visible)
            verify(findChild(findChild(layout, "column_lost"), "empty").visible)
            const cards = model.columnRows(0)
            compare(cards.get(0, "phone"), "📞 +7 900")
            compare(cards.get(0, "origin"), "📍 инста • 2026-03-01")
            compare(cards.get(0, "note"), "вечером")
            compare(model.columnRows(4).get(0, "phone"), "")
        }

        // A column out of sight sideways holds its first card only; scrolled to, it shows
        // every card, drawn where the board shows it.
        function test_columnOutOfSightFillsWhenScrolledTo() {
            const leads = []
            for (let i = 0; i < 4; ++i)
                leads.push({ id: 20 + i, name: "Лид " + i, phone: "", source: "сайт", stage: "lost", note: "", created: "2026-03-01" })
            const layout = openPage(JSON.stringify({ version: 1, next_id: 50, leads: leads }))
            const kanban = findChild(layout, "kanban")
            const lost = findChild(layout, "column_lost")
            const inView = (item) => {
                const at = item.mapToItem(kanban, 0, 0)
                return item.visible && at.x >= 0 && at.x + item.width <= kanban.width + 1
            }
            verify(!inView(lost))
            verify(findChild(lost, "leadCard_20") !== null)
            verify(findChild(lost, "leadCard_23") === null)

            for (let i = 0; i < 12 && !inView(lost); ++i)
                mouseWheel(kanban, kanban.width / 2, 20, 0, -120, Qt.NoButton, Qt.ShiftModifier)
            verify(inView(lost))
            for (let id = 20; id < 24; ++id) {
                let card = null
                tryVerify(() => (card = findChild(lost, "leadCard_" + id)) !== null && inView(card), 2000, "card " + id)
                const at = card.mapToItem(layout, 0, 0)
                verify(at.y >= 0 && at.y + card.height <= layout.height, "card " + id + " within the window")
            }
        }

        function test_addLeadAndMoveIt() {
            const layout = openPage(studio)
            const model = findChild(layout, "leadsModel")
            const sent = Bench.sentCount()

            mouseClick(findChild(layout, "newLeadButton"))
            verify(findChild(layout, "leadForm").visible)

            // Blanks only: nothing happens and the form stays as it is.
            setField(findChild(layout, "leadName"), "   ")
            mouseClick(findChild(layout, "addLeadButton"))
            compare(Bench.sentCount(), sent)
            verify(model.formOpen)
            compare(model.name, "   ")

            setField(findChild(layout, "leadName"), "  Sonya Kim ")
            setField(findChild(layout, "leadPhone"), " 8 912 ")
            const source = findChild(layout, "leadSource")
            source.forceActiveFocus()
            keyClick(Qt.Key_Down)   // opens the list
            tryVerify(() => source.popup.opened)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryVerify(() => !source.popup.visible)
            compare(model.source, "авито")
            setField(findChild(layout, "leadNote"), " after 6pm ")
            keyClick(Qt.Key_Return)
            compare(Bench.sentCount(), sent + 1)
            compare(lead(50), { id: 50, name: "Sonya Kim", phone: "8 912", source: "авито", stage: "new",
                                note: "after 6pm", created: new Date().toISOString().slice(0, 10) })
            compare(JSON.parse(Studio.document()).next_id, 51)
            compare(counts(model), [2, 0, 0, 0, 1, 0])
            verify(model.formOpen, "the form waits for the save")

            Studio.answerSaves()
            tryCompare(model, "formOpen", false)
            mouseClick(findChild(layout, "newLeadButton"))
            compare([model.name, model.phone, model.source, model.note], ["", "", "сайт", ""])
            compare(findChild(layout, "leadName").text, "")

            // Move it: the card opens the dialog, a stage button moves the lead and the
            // dialog stays.
            tryVerify(() => findChild(layout, "leadCard_50") !== null)
            mouseClick(findChild(layout, "newLeadButton"))
            verify(!model.formOpen, "the button closes the form")
            clickCard(layout, 50)
            tryVerify(() => model.dialogOpen)
            const dialog = openedDialog()
            compare(model.dialogPhone, "📞 8 912")
            if (Studio.grabDir() !== "")
                grabImage(root).save(Studio.grabDir() + "/lead-dialog-" + Theme.name + ".png")
            compare(model.dialogOrigin, "📍 авито • создан " + new Date().toISOString().slice(0, 10))
            mouseClick(findChild(dialog, "stage_trial"))
            compare(lead(50).stage, "trial")
            compare(counts(model), [1, 0, 1, 0, 1, 0])
            compare(model.dialogStage, "trial")
            Studio.answerSaves()
            verify(model.dialogOpen)

            mouseClick(findChild(dialog, "closeLeadButton"))
            verify(!model.dialogOpen)
            compare(Studio.pendingSaves(), 0, "closing saves nothing")
        }

        function test_noteSavedOnFocusLossThenStage() {
            const layout = openPage(studio)
            const model = findChild(layout, "leadsModel")
            model.openLead(10)
            const dialog = openedDialog()
            const note = findChild(dialog, "noteField")
            compare(note.text, "вечером")
            compare(model.dialogPhone, "📞 +7 900")

            mouseClick(note)
            keyClick(Qt.Key_End)
            typeText(" ok ")
            const sent = Bench.sentCount()
            // Pressing a stage button takes the focus: the note is saved first, then the
            // stage on top of it.
            mouseClick(findChild(dialog, "stage_student"))
            compare(Bench.sentCount(), sent + 1)
            compare(lead(10).note, "вечером ok ", "saved as typed, not trimmed")
            compare(lead(10).stage, "student")
            compare(cardNums(layout)[1], "2")
            verify(model.dialogOpen, "open until the note's save has ended")
            Studio.answerSaves()
            tryCompare(model, "dialogOpen", false)
            compare(lead(10).stage, "student")
            compare(JSON.parse(Studio.document()).students.length, 1, "no student is made")
        }

        function test_deleteAsks() {
            const layout = openPage(studio)
            const model = findChild(layout, "leadsModel")
            model.openLead(11)
            const dialog = openedDialog()
            compare(model.dialogPhone, "📞 —")

            mouseClick(findChild(dialog, "deleteLeadButton"))
            compare(Studio.lastDialog(), "confirm: Удалить лида?")
            Studio.answerQuestion(false)
            verify(model.dialogOpen)
            verify(lead(11) !== undefined)

            mouseClick(findChild(dialog, "deleteLeadButton"))
            Studio.answerQuestion(true)
            verify(lead(11) === undefined)
            verify(!model.dialogOpen)
            compare(cardNums(layout), ["2", "0", "0%", "1"])
        }

        function test_escapeAndBackdropClose() {
            const layout = openPage(studio)
            const model = findChild(layout, "leadsModel")
            model.openLead(10)
            openedDialog()
            keyClick(Qt.Key_Escape)
            verify(!model.dialogOpen)

            model.openLead(10)
            const dialog = openedDialog()
            mouseClick(dialog, 5, 5)
            verify(!model.dialogOpen)
            compare(Studio.pendingSaves(), 0)
        }
    }
}
