import QtQuick
import QtTest
import Kavri

// A long list inside a scrolling page makes delegates only for the rows in view, and the
// rows in view follow the page's scroll position.
Item {
    id: root
    width: 400
    height: 600

    Component {
        id: pageComponent
        Flickable {
            id: flick
            anchors.fill: parent
            contentHeight: column.implicitHeight
            property alias list: list
            property int made: 0
            Column {
                id: column
                width: flick.width
                Rectangle { width: parent.width; height: 300; color: "grey" }
                WindowedList {
                    id: list
                    scrollArea: flick
                    spacing: 10
                    model: 1000
                    delegate: Rectangle {
                        required property int index
                        objectName: "row" + index
                        width: 400
                        height: 50
                        Component.onCompleted: flick.made++
                    }
                }
            }
        }
    }

    TestCase {
        name: "WindowedList"
        when: windowShown

        function test_onlyRowsInViewExist() {
            const page = createTemporaryObject(pageComponent, root)
            tryVerify(() => page.list.count === 1000)
            waitForRendering(page)
            verify(page.made < 60, "made " + page.made)
            compare(page.list.height, 1000 * 60 - 10, "the page reserves the whole list")

            page.contentY = 300 + 500 * 60   // row 500 at the top of the view
            waitForRendering(page)
            const row = findChild(page, "row500")
            verify(row !== null)
            const y = row.mapToItem(page, 0, 0).y
            verify(Math.abs(y) < 1, "row 500 at the top, got " + y)
            verify(page.made < 120, "made " + page.made)
        }
    }
}
