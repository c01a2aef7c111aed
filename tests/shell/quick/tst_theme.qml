import QtQuick
import QtTest
import Kavri
import Kavri.Core
import Kavri.Test

// The style roles: the rules the theme states, and a gallery of every role that can be
// saved as a picture (set KAVRI_GALLERY to a folder and run under Xvfb to look at it).
Item {
    id: root
    width: 900
    height: 900

    Component {
        id: gallery
        Rectangle {
            anchors.fill: parent
            color: Theme.bg
            Column {
                x: 24; y: 24
                width: parent.width - 48
                spacing: 14
                H1 { text: "Заголовок первого уровня" }
                Row {
                    spacing: 8
                    Btn { text: "btn" }
                    Btn { text: "btn primary"; variant: "primary" }
                    Btn { text: "btn ghost"; variant: "ghost" }
                    Btn { objectName: "danger"; text: "btn danger"; variant: "danger" }
                }
                Row {
                    spacing: 6
                    Tag { text: "tag" }
                    Tag { text: "tag ok"; kind: "ok" }
                    Tag { text: "tag bad"; kind: "bad" }
                }
                Field { width: 320; placeholderText: "Поле" }
                PayMsg { width: parent.width; text: "pay-msg: сообщение на странице" }
                ListRow {
                    Name { text: "name: Иван Иванов" }
                    Sub { text: "sub: вторичный текст" }
                    actions: [ Btn { text: "Действие" }, Btn { text: "Удалить"; variant: "danger" } ]
                }
                Cards {
                    id: cards
                    objectName: "cards"
                    StatCard { num: "12"; lbl: "первая" }
                    StatCard { num: "3"; lbl: "вторая" }
                    StatCard { num: "7"; lbl: "третья" }
                    StatCard { num: "0"; lbl: "четвёртая" }
                    StatCard { objectName: "fifth"; num: "5"; lbl: "пятая" }
                }
                Collapsible { question: "Вопрос?"; answer: "Ответ." ; open: true }
            }
        }
    }

    TestCase {
        name: "Theme"
        when: windowShown

        function cleanup() { Theme.name = "light" }

        Component { id: textComponent; BodyText { text: "текст" } }
        Component { id: h3Component; H3 { text: "заголовок" } }

        // Fields in an add row: three fixed items of 100 and `fields` fields in `width`.
        Component {
            id: addRowComponent
            Item {
                property alias fields: addRow.fields
                property alias row: addRow
                AddRow {
                    id: addRow
                    property int fields: 1
                    Repeater {
                        model: 3
                        Rectangle { implicitWidth: 100; width: 100; height: 30 }
                    }
                    Repeater {
                        model: addRow.fields
                        Rectangle {
                            readonly property bool addRowField: true
                            width: addRow.fieldWidth
                            height: 30
                        }
                    }
                }
            }
        }

        function test_addRowFields_data() {
            return [
                // The rest of the line, shared.
                { tag: "one field, wide", width: 1200, fields: 1, fieldWidth: 1200 - 300 - 3 * 8, lines: 1 },
                { tag: "two fields, wide", width: 1200, fields: 2, fieldWidth: Math.floor((1200 - 300 - 4 * 8) / 2), lines: 1 },
                { tag: "just fits", width: 300 + 3 * 8 + 160, fields: 1, fieldWidth: 160, lines: 1 },
                // Too little left: a field alone on its line takes all of it.
                { tag: "one field, narrow", width: 400, fields: 1, fieldWidth: 400, lines: 2 },
                { tag: "one field, 480", width: 480, fields: 1, fieldWidth: 480, lines: 2 },
                // Several fields share whole lines, as many as fit at 160.
                { tag: "four fields, 500", width: 500, fields: 4, fieldWidth: Math.floor((500 - 2 * 8) / 3), lines: 2 },
                { tag: "two fields, 340", width: 340, fields: 2, fieldWidth: 166, lines: 2 },
                { tag: "two fields, 300", width: 300, fields: 2, fieldWidth: 300, lines: 4 }
            ]
        }

        function test_addRowFields(data) {
            const row = createTemporaryObject(addRowComponent, root, { width: data.width, fields: data.fields }).row
            compare(row.fieldWidth, data.fieldWidth)
            waitForRendering(row)
            const lines = new Set()
            for (let i = 0; i < row.children.length; ++i) {
                const c = row.children[i]
                if (c.height > 0) {
                    lines.add(c.y)
                    verify(c.x + c.width <= data.width, "item " + i + " ends at " + (c.x + c.width))
                }
            }
            compare(lines.size, data.lines)
        }

        function test_typographyFollowsTheSystemAndTheRoles() {
            compare(Theme.fontFamily, Qt.application.font.family, "the system's UI font")
            const body = createTemporaryObject(textComponent, root)
            compare(body.font.family, Qt.application.font.family)
            compare(body.lineHeight, 1.5, "page text")
            const h3 = createTemporaryObject(h3Component, root)
            Theme.compactLayout = true
            compare(h3.lineHeight, 1.3, "compact third-level heading")
            Theme.compactLayout = false
        }

        function test_mainTextFadesOnThemeSwitch() {
            const dark = Qt.color("#e8eaf2")
            Theme.name = "dark"
            verify(!Qt.colorEqual(Theme.text, dark), "the text colour is still on its way")
            tryVerify(() => Qt.colorEqual(Theme.text, dark), 1000)
            compare(String(Theme.bg), "#12141c", "other tokens switch at once")
        }

        function test_dangerButtonPerTheme() {
            Theme.name = "dark"
            compare(String(Theme.dangerFill), "#3a1d1d")
            compare(String(Theme.dangerText), "#ff8080")
            compare(String(Theme.dangerLine), "#5a2828")
            Theme.name = "light"
            compare(Theme.dangerFill, Qt.color("transparent"))
            compare(String(Theme.dangerText), "#ef4444")
        }

        function test_fifthCardTakesTheAccentGradient() {
            const g = createTemporaryObject(gallery, root)
            waitForRendering(g)
            const fifth = findChild(g, "fifth")
            compare(fifth.stripeIndex, 4)
            compare(Theme.stripeStart(4), Theme.accentGradFrom)
        }

        function test_gallery_data() { return [{ tag: "light" }, { tag: "dark" }] }
        function test_gallery(data) {
            Theme.name = data.tag
            const g = createTemporaryObject(gallery, root)
            waitForRendering(g)
            const dir = Bench.galleryFolder()
            if (dir !== "")
                grabImage(g).save(dir + "/gallery-" + data.tag + ".png")
            verify(g.width > 0)
        }
    }
}
