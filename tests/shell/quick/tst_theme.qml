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
