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
        name: "TeachersPage"
        when: windowShown

        readonly property string studio: JSON.stringify({
            version: 1, next_id: 1, students: [],
            teachers: [{ id: 5, name: "Ира", login: "ira" }]
        })

        function openPage(doc) {
            Bench.reset()
            Bench.signInWith(doc)
            const layout = createTemporaryObject(layoutComponent, root, { shell: shellModel })
            App.root.goToPage("teachers")
            tryVerify(() => findChild(layout, "teachersModel") !== null)
            waitForRendering(layout)
            return layout
        }

        function setField(field, text) {
            mouseClick(field)
            keySequence(StandardKey.SelectAll)
            keyClick(Qt.Key_Delete)
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function fill(layout, name, login, password) {
            setField(findChild(layout, "teacherName"), name)
            setField(findChild(layout, "teacherLogin"), login)
            setField(findChild(layout, "teacherPassword"), password)
        }

        function rowTexts(model) {
            const out = []
            for (let i = 0; i < model.rows.count; ++i)
                out.push(model.rows.get(i, "name") + " / " + model.rows.get(i, "login"))
            return out
        }

        function test_inviteWritesTheServicesListBack() {
            const layout = openPage(studio)
            const model = findChild(layout, "teachersModel")
            compare(rowTexts(model), ["👩\u200D🏫 Ира / логин: ira"])
            verify(!findChild(layout, "noTeachers").visible)
            verify(!findChild(layout, "teachersMessage").visible)

            // Three characters are too few: nothing is sent.
            const sent = Bench.sentCount()
            // (Typed in Latin letters: key clicks carry ASCII only.)
            fill(layout, "Olga K.", "  olga ", "123")
            mouseClick(findChild(layout, "inviteButton"))
            compare(model.message, "Заполни имя, логин и пароль (минимум 4 символа)")
            verify(findChild(layout, "teachersMessage").visible)
            compare(Bench.sentCount(), sent)

            // Enter in the password field invites, as the button does.
            keyClick("4")
            keyClick(Qt.Key_Return)
            compare(Bench.sentCount(), sent + 1)
            compare(Bench.lastPath(), "/api/teachers")
            Bench.answer('{"ok":true}')
            compare(model.message, "Преподаватель создан! Логин: olga")
            compare(findChild(layout, "teacherName").text, "")
            compare(findChild(layout, "teacherLogin").text, "")
            compare(findChild(layout, "teacherPassword").text, "")

            // The list is the service's, with a teacher added elsewhere meanwhile, and it
            // is written back with the document.
            compare(Bench.lastPath(), "/api/teachers")
            Bench.answer(JSON.stringify({ teachers: [
                { id: 5, name: "Ира", login: "ira" },
                { id: 6, name: "Пётр", login: "petr" },
                { id: 7, name: "Ольга", login: "olga" }
            ] }))
            compare(rowTexts(model), ["👩\u200D🏫 Ира / логин: ira", "👩\u200D🏫 Пётр / логин: petr",
                                      "👩\u200D🏫 Ольга / логин: olga"])
            compare(Studio.pendingSaves(), 1)
            compare(Studio.answerSaves(), 1)
            compare(JSON.parse(Studio.document()).teachers.map(t => t.login), ["ira", "petr", "olga"])
            compare(model.message, "Преподаватель создан! Логин: olga", "the message stays")
            if (Studio.grabDir() !== "") {
                for (const theme of ["light", "dark"]) {
                    Theme.name = theme
                    wait(400)   // rows slide in
                    grabImage(root).save(Studio.grabDir() + "/teachers-" + theme + ".png")
                }
                Theme.name = "light"
            }
        }

        function test_refusalKeepsTheForm() {
            const layout = openPage(studio)
            const model = findChild(layout, "teachersModel")
            fill(layout, "Olga", "ira", "    ")   // four spaces are a password
            mouseClick(findChild(layout, "inviteButton"))
            Bench.answer('{"error":"Логин <b>занят</b>"}', 409)
            compare(model.message, "Ошибка: Логин <b>занят</b>")
            compare(findChild(layout, "teachersMessage").text, "Ошибка: Логин <b>занят</b>")
            compare(findChild(layout, "teacherLogin").text, "ira")
            compare(findChild(layout, "teacherPassword").text, "    ")
            compare(Bench.pending(), 0, "no list is read after a refusal")

            mouseClick(findChild(layout, "inviteButton"))
            Bench.answer('{"ok":false}', 500)
            compare(model.message, "Ошибка: неизвестная")
        }

        function test_deleteOnlyWhenTheServiceAgrees() {
            const layout = openPage(studio)
            const model = findChild(layout, "teachersModel")
            const remove = () => mouseClick(findChild(layout, "removeTeacher_5"))

            remove()
            compare(Bench.lastPath(), "/api/teachers")
            Bench.answer('{"ok":false}')
            compare(model.rows.count, 1)
            compare(model.message, "")

            // Pressed twice before the answer: one change of the document.
            remove()
            remove()
            Bench.answer('{"ok":true}')
            Bench.answer('{"ok":true}')
            compare(model.rows.count, 0)
            verify(findChild(layout, "noTeachers").visible)
            compare(Studio.answerSaves(), 1)
            compare(JSON.parse(Studio.document()).teachers, [])
        }

        function test_documentWithoutTeachers() {
            const layout = openPage('{"version":1,"next_id":1,"students":[]}')
            const empty = findChild(layout, "noTeachers")
            verify(empty.visible)
            compare(empty.text, "Пока нет преподавателей — пригласите первого!")
        }
    }
}
