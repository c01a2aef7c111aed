import QtQuick

// A list that lives inside the page's scrolling area and creates delegates only for the
// rows in view, so a studio with thousands of students stays quick. It reserves the
// list's whole height in the page, and a window-high ListView follows the page's scroll
// position inside that space. Without a scrolling area (`scrollArea` unset) it simply
// shows every row.
Item {
    id: area

    property var model
    property alias delegate: list.delegate
    property alias spacing: list.spacing
    property alias count: list.count
    // The Flickable that scrolls the page; the page's container sets it.
    property Flickable scrollArea: null

    implicitHeight: list.contentHeight
    width: parent ? parent.width : implicitWidth

    // Where this list starts in the scrolling area's content, re-read as it scrolls.
    readonly property real topInContent: {
        if (!scrollArea)
            return 0
        scrollArea.contentY; scrollArea.contentHeight; area.y; area.height
        return area.mapToItem(scrollArea.contentItem, 0, 0).y
    }
    readonly property real offset: scrollArea
        ? Math.max(0, Math.min(scrollArea.contentY - topInContent, area.height - list.height)) : 0

    ListView {
        id: list
        objectName: "windowedList"
        width: area.width
        height: area.scrollArea ? Math.min(area.height, area.scrollArea.height) : area.height
        y: area.offset
        interactive: false
        reuseItems: true
        cacheBuffer: 400
        contentY: list.originY + area.offset
        // Rows come only once the page's container has had its say about the scrolling
        // area; before that the view would make a delegate for every row.
        model: area.ready ? area.model : null
    }

    property bool ready: false
    Component.onCompleted: Qt.callLater(() => area.ready = true)
}
