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
        RoomsPage { width: root.width; height: root.height }
    }

    TestCase {
        name: "RoomsPage"
        when: windowShown

        function init() {
            Theme.compactLayout = false
            Studio.setDocument('{"rooms":[],"lessons":[]}')
        }

        function test_addAndRemove() {
            const page = createTemporaryObject(pageComponent, root)
            const model = findChild(page, "roomsModel")
            verify(findChild(page, "emptyText").visible)

            // Only the button adds; blank names stay in the field.
            const field = findChild(page, "roomName")
            mouseClick(field)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Space)
            mouseClick(findChild(page, "addRoomButton"))
            compare(Studio.pendingSaves(), 0)
            compare(field.text, "  ")

            field.selectAll()
            for (const ch of "Zal 1")
                keyClick(ch)
            keyClick(Qt.Key_Return)
            compare(model.rooms.count, 0)
            mouseClick(findChild(page, "addRoomButton"))
            compare(model.rooms.count, 1)
            compare(field.text, "Zal 1")   // until the save ends
            Studio.answerSaves()
            compare(field.text, "")
            verify(!findChild(page, "emptyText").visible)

            const id = model.rooms.get(0, "roomId")
            tryVerify(() => findChild(page, "removeRoom_" + id) !== null)
            const remove = findChild(page, "removeRoom_" + id)
            compare(model.rooms.get(0, "name"), "🚪 Zal 1")
            mouseClick(remove)
            compare(model.rooms.count, 0)
            verify(findChild(page, "emptyText").visible)
        }
    }
}
