import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Kavri

// A page whose body is a long list scrolls as one list view: rows of two heights (a card
// with tags and one without) scroll from top to bottom without a warning, with the scroll
// bar moving only forward, delegates made only for the rows in view, and the head
// scrolling away with the rows.
Item {
    id: root
    width: 800
    height: 600

    Component {
        id: pageComponent
        PageFrame {
            id: frame
            anchors.fill: parent
            property int made: 0
            Rectangle { objectName: "head"; width: parent.width; height: 300; color: "grey" }
            model: 2000
            delegate: Rectangle {
                required property int index
                objectName: "row" + index
                x: frame.columnX
                width: frame.columnWidth
                // An irregular mix, as tags fall in real data.
                height: (index * 7919) % 5 < 2 ? 93 : 76
                Component.onCompleted: frame.made++
            }
        }
    }

    // A head of fractional height (as text lines give) and a lead that arrives after the
    // page has opened, as the quick-start panel does.
    Component {
        id: fractionalComponent
        PageFrame {
            id: frame
            anchors.fill: parent
            Rectangle { objectName: "head"; width: parent.width; height: 123.4; color: "grey" }
            Rectangle { width: parent.width; height: 17.35; color: "silver" }
            model: 200
            delegate: Rectangle {
                x: frame.columnX
                width: frame.columnWidth
                height: 60
            }
        }
    }
    Component {
        id: leadComponent
        Rectangle { objectName: "lead"; height: 290.3; color: "steelblue" }
    }

    TestCase {
        name: "PageFrame"
        when: windowShown

        function test_mixedHeightsScrollAsOneList() {
            failOnWarning(/.?/)
            const page = createTemporaryObject(pageComponent, root)
            waitForRendering(page)
            verify(page.made < 40, "made " + page.made)
            const bar = page.ScrollBar.vertical
            verify(bar.visible)

            let last = bar.position
            let steps = 0
            while (!page.atYEnd && steps < 5000) {
                page.contentY = Math.min(page.contentY + 97, page.originY + page.contentHeight - page.height)
                ++steps
                verify(bar.position >= last - 1e-9,
                       "step " + steps + ": scroll bar went back from " + last + " to " + bar.position)
                last = bar.position
            }
            verify(page.atYEnd, "reached the end in " + steps + " steps")
            verify(steps > 100, "the whole list was scrolled: " + steps + " steps")
            waitForRendering(page)
            verify(findChild(page, "row1999") !== null)
            compare(findChild(page, "head").mapToItem(page, 0, 0).y < -300, true)
            // Reused delegates: far fewer made than rows.
            verify(page.made < 200, "made " + page.made)
        }

        function test_theHeadScrollsWithTheRows() {
            const page = createTemporaryObject(pageComponent, root)
            waitForRendering(page)
            const head = findChild(page, "head")
            const before = head.mapToItem(page, 0, 0).y
            page.contentY += 150
            compare(head.mapToItem(page, 0, 0).y, before - 150)
        }

        function test_aFractionalHeadOpensAtTheTop() {
            failOnWarning(/.?/)
            const page = createTemporaryObject(fractionalComponent, root)
            waitForRendering(page)
            page.lead = leadComponent
            tryVerify(() => findChild(page, "lead") !== null)
            waitForRendering(page)
            const lead = findChild(page, "lead")
            tryVerify(() => lead.mapToItem(page, 0, 0).y === Theme.contentPadV, 5000,
                      "lead at " + lead.mapToItem(page, 0, 0).y)
            compare(page.contentY, page.originY)
            // The head below it still follows: it shows right under the lead.
            verify(findChild(page, "head").mapToItem(page, 0, 0).y > lead.height)
        }
    }
}
