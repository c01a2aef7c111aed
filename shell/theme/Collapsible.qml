import QtQuick
import Kavri

// A question that opens its answer: a `row` laid out as a block, 8 below, with the
// medium shadow while open.
Surface {
    id: entry
    property string question: ""
    property string answer: ""
    property bool open: false

    width: parent ? parent.width : implicitWidth
    implicitHeight: column.implicitHeight + 2 * Theme.rowPadV
    fill: Theme.bgElevated
    shadow: open ? "md" : "sm"
    // Reachable with Tab, opened with Enter or Space like a button.
    activeFocusOnTab: true
    // A button named by its question; opened, it reads its answer too.
    Accessible.role: Accessible.Button
    Accessible.name: question
    Accessible.description: open ? answer : ""
    Accessible.onPressAction: open = !open
    line: activeFocus ? Theme.accent : Theme.border
    Keys.onReturnPressed: open = !open
    Keys.onEnterPressed: open = !open
    Keys.onSpacePressed: open = !open

    // An answer opened near the window's edge is scrolled into view with its question,
    // once the page has laid the answer out and put its view back (PageFrame.keepScroll).
    onOpenChanged: if (open) Qt.callLater(revealSoon)
    function revealSoon() { Qt.callLater(reveal) }
    function reveal() {
        let view = entry.parent
        while (view && (view.contentY === undefined || view.contentItem === undefined))
            view = view.parent
        if (!view)
            return
        const top = entry.mapToItem(view.contentItem, 0, 0).y
        const bottom = top + entry.height + 8
        if (bottom > view.contentY + view.height)
            view.contentY = Math.min(top - 8, bottom - view.height)
        else if (top < view.contentY)
            view.contentY = top - 8
    }

    Column {
        id: column
        x: Theme.rowPadH
        y: Theme.rowPadV
        width: parent.width - 2 * Theme.rowPadH
        PlainText {
            width: parent.width
            text: entry.question
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontPage
            font.weight: Font.DemiBold
            color: Theme.text
            wrapMode: Text.Wrap
            topPadding: 4
            bottomPadding: 4
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: entry.open = !entry.open
            }
        }
        PlainText {
            width: parent.width
            visible: entry.open
            text: entry.answer
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontPage
            color: Theme.textSub
            wrapMode: Text.Wrap
        }
    }
}
