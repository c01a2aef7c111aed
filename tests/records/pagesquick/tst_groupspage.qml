import QtQuick
import QtTest
import Kavri
import Kavri.Core
import KavriTest

Rectangle {
    id: root
    width: 1000
    height: 700
    color: Theme.bg

    Component {
        id: pageComponent
        GroupsPage { width: root.width; height: root.height }
    }

    TestCase {
        name: "GroupsPage"
        when: windowShown

        function init() {
            Theme.compactLayout = false
            Studio.setDocument(JSON.stringify({
                role: "owner",
                students: [{ id: 1, name: "Анна" }, { id: 2, name: "Иван" }, { id: 3, name: "<b>Пётр</b>" }],
                teachers: [{ id: 7, name: "Ольга" }],
                groups: [{ id: 5, name: "Гитара", student_ids: [1], balance: 2 }],
                lessons: []
            }))
        }

        function test_topUpAndMembers() {
            const page = createTemporaryObject(pageComponent, root)
            const model = findChild(page, "groupsModel")
            compare(model.groups.count, 1)
            tryVerify(() => findChild(page, "packageTag_5") !== null)
            compare(findChild(page, "packageTag_5").kind, "bad")

            // The untouched amount tops up by 8; an edited one stays in its field.
            mouseClick(findChild(page, "topUp_5"))
            Studio.answerSaves()
            compare(model.groups.get(0, "tag"), "уроков: 10")
            compare(findChild(page, "packageTag_5").kind, "ok")
            model.setTopUpText(5, "0")
            mouseClick(findChild(page, "topUp_5"))
            compare(Studio.pendingSaves(), 0)

            // The member panel: search, add, remove.
            mouseClick(findChild(page, "members_5"))
            compare(findChild(page, "members_5").text, "Готово")
            const search = findChild(page, "memberSearch")
            tryVerify(() => search.visible)
            model.search = "пёт"
            compare(model.suggestions.length, 1)
            const entry = findChild(page, "suggestion_3")
            tryVerify(() => entry && entry.visible)
            compare(entry.text, "➕ <b>Пётр</b>")
            mouseClick(entry)
            Studio.answerSaves()
            compare(model.search, "")
            compare(model.groups.get(0, "memberList").length, 2)
            model.search = "zzz "
            compare(findChild(page, "nothingFound").text, "😕 Никого не нашли по «zzz »")
            const cross = findChild(page, "removeMember_1")
            tryVerify(() => cross && cross.visible)
            mouseClick(cross)
            Studio.answerSaves()
            compare(model.groups.get(0, "memberList").length, 1)
        }

        function test_createAssignDelete() {
            const page = createTemporaryObject(pageComponent, root)
            const model = findChild(page, "groupsModel")
            model.newName = "  Вокал "
            model.newTeacherIndex = 1
            mouseClick(findChild(page, "createGroupButton"))
            compare(model.groups.count, 2)
            compare(model.groups.get(1, "name"), "👥 Вокал")
            compare(model.groups.get(1, "teacherIndex"), 1)
            Studio.answerSaves()
            compare(model.newName, "")
            compare(model.newTeacherIndex, 1)
            const id = model.groups.get(1, "groupId")
            model.assignTeacher(id, 0)
            compare(model.groups.get(1, "teacherIndex"), 0)
            tryVerify(() => findChild(page, "deleteGroup_" + id) !== null)
            const del = findChild(page, "deleteGroup_" + id)
            tryVerify(() => del.visible)
            mouseClick(del)
            compare(model.groups.count, 1)
            Studio.answerSaves()
        }

        function test_teacherSeesNoCreationOrDelete() {
            Studio.setDocument('{"role":"teacher"}')
            const page = createTemporaryObject(pageComponent, root)
            verify(!findChild(page, "createGroupButton").visible)
            tryVerify(() => findChild(page, "topUp_5") !== null)
            verify(!findChild(page, "deleteGroup_5").visible)
            verify(!findChild(page, "groupTeacher_5").visible)
        }
    }
}
