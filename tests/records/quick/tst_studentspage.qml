import QtQuick
import QtTest
import Kavri
import Kavri.Core
import KavriTest
import Kavri.Test

// TestCase is invisible, so the page lives in this item to receive input.
Rectangle {
    id: root
    width: 1000
    height: 800
    color: Theme.bg

    Component {
        id: pageComponent
        StudentsPage { width: root.width; height: root.height }
    }

    // What a text in Qt's automatic format does with the same markup: it fetches.
    Component {
        id: autoTextComponent
        Text { textFormat: Text.AutoText }
    }

    TestCase {
        name: "StudentsPage"
        when: windowShown

        function init() {
            Theme.name = "light"
            Theme.compactLayout = false
            Theme.windowWidth = 1000
            root.width = 1000
            root.height = 800
        }

        function cardsOf(page) {
            // The cards the page has made for the rows in view (hidden ones wait for reuse).
            const view = page
            let out = []
            for (let i = 0; i < view.contentItem.children.length; ++i) {
                const c = view.contentItem.children[i]
                if (c.studentId !== undefined && c.visible)
                    out.push(c)
            }
            out.sort((a, b) => a.y - b.y)
            return out
        }

        // A dialog slides up as it opens and grows as its step fills in: wait until the
        // button has stood still for a few polls, and scroll the dialog to it, as a user
        // would, when it lies below the box's visible part.
        function clickInDialog(item) {
            let last = -1
            let still = 0
            tryVerify(() => {
                const y = item.mapToItem(null, 0, 0).y
                still = y === last ? still + 1 : 0
                last = y
                return still >= 3
            })
            let flick = item.parent
            while (flick && flick.contentY === undefined)
                flick = flick.parent
            if (flick) {
                const top = item.mapToItem(flick.contentItem, 0, 0).y
                if (top + item.height > flick.contentY + flick.height)
                    flick.contentY = Math.min(top + item.height - flick.height,
                                              Math.max(0, flick.contentHeight - flick.height))
                else if (top < flick.contentY)
                    flick.contentY = top
            }
            mouseClick(item)
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_searchAndEdit() {
            Studio.setStudents(30)
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            const model = findChild(page, "studentsModel")
            compare(findChild(page, "pageCount").text, "30")
            compare(model.cards.count, 30)

            // The search field has the focus on open; typing filters the cards.
            const search = findChild(page, "searchField")
            tryVerify(() => search.activeFocus)
            const clear = findChild(page, "clearSearch")
            verify(!clear.visible)
            typeText("vip")
            compare(model.search, "vip")
            verify(clear.visible)
            tryVerify(() => cardsOf(page).length === model.cards.count)
            const shown = cardsOf(page)
            verify(shown.length > 0 && shown.length < 30)
            compare(findChild(page, "pageCount").text, "30")

            // Pressing a card opens its editor with the name field focused.
            const card = shown[0]
            const name = card.name
            clickInDialog(card)   // waits until the filtered list stands still
            verify(model.editorOpen)
            const editor = findChild(page, "editorLoader").item
            verify(editor)
            compare(editor.title, "Ученик")
            const nameField = findChild(editor, "editorName")
            compare(nameField.text, name)
            tryVerify(() => nameField.activeFocus)
            if (Studio.grabDir() !== "") {
                wait(400)
                grabImage(root).save(Studio.grabDir() + "/editor-" + Theme.name + ".png")
            }
            keyClick(Qt.Key_End)
            typeText(" Jr")
            compare(editor.title, "Ученик")   // the title does not follow the typing

            clickInDialog(findChild(editor, "editorSave"))
            verify(!model.editorOpen)
            tryVerify(() => cardsOf(page).some(c => c.name === name + " Jr"))

            // "✕" empties the search.
            mouseClick(clear)
            compare(model.search, "")
            compare(search.text, "")
            tryCompare(model.cards, "count", 30)
        }

        // "🔗 Кабинет": no link to a service on this machine; with the studio's server the
        // link is made, copied and named; "Отозвать ссылку" asks first. Not for teachers.
        function test_cabinetLink() {
            Studio.setStudents(3)
            Studio.answerSaves()
            const page = createTemporaryObject(pageComponent, root)
            const model = findChild(page, "studentsModel")
            model.openEditor(2)
            const editor = findChild(page, "editorLoader").item
            verify(editor)
            const share = findChild(editor, "editorShareLink")
            const revoke = findChild(editor, "editorRevokeLink")
            verify(share.visible && revoke.visible)
            Bench.setClipboardRefused(false)

            const before = Bench.sentCount()
            clickInDialog(share)
            verify(Studio.lastDialog().indexOf("на этом компьютере") > 0)
            compare(Bench.sentCount(), before, "no request for a link no one could open")
            Studio.closeMessage()

            Bench.setServiceUrl("https://crm.example.ru")
            try {
                clickInDialog(share)
                verify(Bench.lastRequest().startsWith("POST https://crm.example.ru/api/student_link {\"student_id\":2,"))
                Bench.answer('{"path":"/s/0123abcd"}')
                compare(Bench.clipboard(), "https://crm.example.ru/s/0123abcd")
                verify(Studio.lastDialog().startsWith(
                    "message: 🔗 Ссылка на кабинет ученика скопирована:\nhttps://crm.example.ru/s/0123abcd\n"))
                Studio.closeMessage()

                // The service's refusal is what the owner reads.
                clickInDialog(share)
                Bench.answer('{"error":"Ученик не найден — сохраните его и попробуйте ещё раз"}', 404)
                compare(Studio.lastDialog(), "message: Ученик не найден — сохраните его и попробуйте ещё раз")
                Studio.closeMessage()

                const sent = Bench.sentCount()
                clickInDialog(revoke)
                verify(Studio.lastDialog().startsWith("confirm: Отозвать ссылку?"))
                Studio.answerQuestion(false)
                compare(Bench.sentCount(), sent, "refused: nothing revoked")
                clickInDialog(revoke)
                Studio.answerQuestion(true)
                compare(Bench.lastRequest(), "DELETE https://crm.example.ru/api/student_link {\"student_id\":2}")
                Bench.answer('{"ok":true}')
                compare(Studio.lastDialog(), "message: Ссылка отозвана")
                Studio.closeMessage()
            } finally {
                Bench.setServiceUrl("http://127.0.0.1:9")
            }

            clickInDialog(findChild(editor, "editorCancel"))
            Studio.setDocument('{"role":"teacher"}')
            model.openEditor(2)
            const teachers = findChild(page, "editorLoader").item
            verify(!findChild(teachers, "editorShareLink").visible)
            verify(!findChild(teachers, "editorRevokeLink").visible)
            clickInDialog(findChild(teachers, "editorCancel"))
            Studio.setDocument('{"role":""}')
        }

        function test_emptyStates() {
            Studio.setStudents(0)
            const page = createTemporaryObject(pageComponent, root)
            const title = findChild(page, "emptyTitle")
            verify(findChild(page, "emptyState").visible)
            compare(title.text, "Пока никого нет")
            verify(findChild(page, "addFirstButton").visible)
            verify(!findChild(page, "tagRow").visible)
            compare(findChild(page, "pageCount").text, "0")

            Studio.setStudents(3)
            verify(!findChild(page, "emptyState").visible)
            typeText("zzz")
            verify(findChild(page, "emptyState").visible)
            compare(title.text, "Никого не нашли")
            verify(!findChild(page, "addFirstButton").visible)
        }

        function test_createThenCancel() {
            Studio.setStudents(1)
            const page = createTemporaryObject(pageComponent, root)
            mouseClick(findChild(page, "newStudentButton"))
            const editor = findChild(page, "editorLoader").item
            verify(editor)
            compare(editor.title, "Новый ученик")
            clickInDialog(findChild(editor, "editorCancel"))
            verify(!findChild(page, "editorLoader").item)
            tryVerify(() => cardsOf(page).length === 2)
            const cards = cardsOf(page)
            compare(cards.length, 2)
            verify(cards.some(c => c.nameless && c.name === "без имени" && c.avatar === "?"))
        }

        function test_importFlow() {
            Studio.setStudents(2)
            const page = createTemporaryObject(pageComponent, root)
            const model = findChild(page, "studentsModel")
            mouseClick(findChild(page, "importButton"))
            const dialog = findChild(page, "importLoader").item
            verify(dialog)
            verify(findChild(dialog, "selectStep").visible)
            verify(!findChild(dialog, "previewStep").visible)

            clickInDialog(findChild(dialog, "chooseFile"))
            compare(Studio.lastDialog(), "open")
            verify(Studio.chooseFixture("import/kavri-template.xlsx"))
            verify(findChild(dialog, "previewStep").visible)
            compare(findChild(dialog, "importRun").text, "📥 Импортировать 2 учеников")
            compare(findChild(dialog, "mapping_0").currentText, "Имя")
            compare(findChild(dialog, "mapping_5").currentText, "Заметка")
            verify(!findChild(dialog, "duplicatesWarning").visible)
            if (Studio.grabDir() !== "")
                grabImage(root).save(Studio.grabDir() + "/import-preview-" + Theme.name + ".png")

            clickInDialog(findChild(dialog, "importRun"))
            verify(!model.importShown)
            tryVerify(() => !findChild(page, "importLoader").item)
            // The message comes once the save has been answered, which may be a moment later.
            tryVerify(() => Studio.lastDialog() === "message: Импортировано 2 учеников")
            Studio.closeMessage()
            compare(model.total, 4)

            // "✕" closes without importing.
            mouseClick(findChild(page, "importButton"))
            const again = findChild(page, "importLoader").item
            verify(findChild(again, "selectStep").visible)   // a fresh dialog starts over
            if (Studio.grabDir() !== "")
                grabImage(root).save(Studio.grabDir() + "/import-select-" + Theme.name + ".png")
            // The same file again: both rows are now possible duplicates.
            clickInDialog(findChild(again, "chooseFile"))
            verify(Studio.chooseFixture("import/kavri-template.xlsx"))
            const warning = findChild(again, "duplicatesWarning")
            verify(warning.visible)
            if (Studio.grabDir() !== "")
                grabImage(root).save(Studio.grabDir() + "/import-duplicates-" + Theme.name + ".png")
            clickInDialog(findChild(again, "importClose"))
            compare(model.total, 4)
            verify(!model.importShown)
        }

        // Names, notes, tags and sheet cells are shown as typed: markup stays text and
        // an image address in it is never fetched.
        function test_userTextIsPlain() {
            const url = Studio.trapUrl()
            const markup = (where) => "<b>Иван</b><img src=\"" + url + "/" + where + ".png\">"
            Studio.setStudent(markup("student"))
            const page = createTemporaryObject(pageComponent, root)
            tryVerify(() => cardsOf(page).length === 1)
            const card = cardsOf(page)[0]
            const name = findChild(card, "cardName")
            compare(name.text, markup("student"))
            compare(name.textFormat, Text.PlainText)

            mouseClick(findChild(page, "importButton"))
            const dialog = findChild(page, "importLoader").item
            clickInDialog(findChild(dialog, "chooseFile"))
            Studio.choosePath(Studio.writeSheet(markup("header"), markup("cell")))
            verify(findChild(dialog, "previewStep").visible)
            const cell = findChild(dialog, "previewCell_0_0")
            compare(cell.text, markup("cell"))
            compare(cell.textFormat, Text.PlainText)
            waitForRendering(dialog)

            // The same markup in the automatic format is fetched: once that request has
            // come, any from the page or the dialog would have come before it.
            createTemporaryObject(autoTextComponent, root, { text: markup("control") })
            tryVerify(() => Studio.trapPaths().length > 0)
            compare(Studio.trapPaths(), ["/control.png"])
            clickInDialog(findChild(dialog, "importClose"))
        }

        // The dialog scrolls when the window is low, and its bar stands beside what it
        // scrolls: never over a selector, the close button or the main button.
        function test_importScrollBarCoversNothing_data() {
            return [{ tag: "1000", width: 1000 }, { tag: "500", width: 500 }, { tag: "380", width: 380 }]
        }
        function test_importScrollBarCoversNothing(data) {
            root.width = data.width
            root.height = 420
            Studio.setStudents(1)
            const page = createTemporaryObject(pageComponent, root)
            mouseClick(findChild(page, "importButton"))
            const dialog = findChild(page, "importLoader").item
            clickInDialog(findChild(dialog, "chooseFile"))
            verify(Studio.chooseFixture("import/kavri-template.xlsx"))
            const bar = findChild(dialog, "modalScrollBar")
            tryVerify(() => bar.visible && bar.height > 0, 1000, "the dialog scrolls at this height")
            const barLeft = bar.mapToItem(root, 0, 0).x
            const names = ["importClose", "importRun"]
            for (let i = 0; i < 6; ++i)
                names.push("mapping_" + i)
            for (const name of names) {
                const item = findChild(dialog, name)
                const right = item.mapToItem(root, item.width, 0).x
                verify(right <= barLeft, name + " ends at " + right + ", the bar starts at " + barLeft)
            }
            clickInDialog(findChild(dialog, "importClose"))
        }

        function test_importFlowDark() {
            Theme.name = "dark"
            test_importFlow()
        }

        // Pictures of the page for a look by eye, only when a run asks for them.
        function test_pictures() {
            const dir = Studio.grabDir()
            if (dir === "")
                skip("KAVRI_GRAB_DIR not set")
            const variants = [
                { n: 0, theme: "light", w: 1000 }, { n: 1, theme: "light", w: 1000 },
                { n: 30, theme: "light", w: 1000 }, { n: 30, theme: "dark", w: 1000 },
                { n: 0, theme: "dark", w: 1000 }, { n: 1, theme: "dark", w: 500 },
                { n: 30, theme: "light", w: 500 }, { n: 30, theme: "dark", w: 500 },
            ]
            for (const v of variants) {
                Studio.setStudents(v.n)
                Theme.name = v.theme
                Theme.compactLayout = v.w < 768
                Theme.windowWidth = v.w
                root.width = v.w
                const page = createTemporaryObject(pageComponent, root)
                wait(400)
                grabImage(root).save(dir + "/students-" + v.n + "-" + v.theme + "-" + v.w + ".png")
                page.destroy()
                wait(50)
            }
        }
    }
}
