import QtQuick
import QtQuick.Controls.Basic as C
import Kavri

// Every page's root: one list view that scrolls the whole page. Its header holds what
// the content area puts above pages (`lead`, the quick-start panel) and the page's own
// head, given as children (page head, search box, filters, empty state); its rows are
// the page's long list, if it has one. Delegates are made only for the rows in view and
// may differ in height; a delegate places itself with `x: frame.columnX` and
// `width: frame.columnWidth` (or `PageFrame.frame` from inside a row component).
//
//     PageFrame {
//         id: frame
//         PageHead { title: "Кабинеты" }
//         model: rooms.rows
//         delegate: RoomRow { x: frame.columnX; width: frame.columnWidth }
//     }
//
// A page without a long list puts everything in the head and sets no model.
ListView {
    id: frame

    // The page column: at most `maxWidth` wide, `pad` inside the content area's margins
    // (the students page has a padding and a width of its own; the others fill the area).
    property int pad: 0
    property int maxWidth: Theme.contentMaxWidth
    // Shown above the page's head; the content area sets it.
    property Component lead: null
    default property alias head: headColumn.data

    readonly property real areaWidth: Math.min(Theme.contentMaxWidth, width) - 2 * Theme.contentPadH
    readonly property real areaX: (width - Math.min(Theme.contentMaxWidth, width)) / 2 + Theme.contentPadH
    readonly property real columnWidth: Math.min(maxWidth, areaWidth) - 2 * pad
    readonly property real columnX: areaX + (areaWidth - Math.min(maxWidth, areaWidth)) / 2 + pad

    // Whether the view shows the top of the page. When the head grows or shrinks (the
    // quick-start panel arrives, an empty state shows), a view at the top stays there
    // rather than keeping its old offset into the changed head.
    property bool showsTop: true
    // How far down a page without rows is scrolled, and the head's height then: when the
    // head changes (a question opens its answer), the view itself jumps back to the top of
    // such a page; it is put back where the user had it.
    property real scrolledBy: 0
    property real headHeight: 0
    property real keptAt: 0
    onContentYChanged: {
        // The view following a head that has just changed size: the head's handler decides.
        if (headerItem && headerItem.height !== headHeight)
            return
        showsTop = contentY <= originY + 1
        scrolledBy = contentY - originY
    }
    function keepScroll() {
        // Only a view that went back to the top; one scrolled since (an answer revealing
        // itself) stays where it was put.
        if (count === 0 && contentY <= originY + 1)
            contentY = Math.max(originY, Math.min(originY + keptAt, originY + contentHeight - height))
    }

    // No current row: a current row would take the focus (the view is a focus scope) from
    // the head's fields whenever the rows change.
    currentIndex: -1
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    reuseItems: true
    cacheBuffer: 400
    spacing: Theme.cardSpacing
    C.ScrollBar.vertical: ScrollBar {}

    // The header's content is made here, so that the page's children can be given to it
    // (a Component could not take them); the header item takes it in once the view makes it.
    readonly property Column headerContent: Column {
        id: headBlock
        width: frame.width
        Item { width: 1; height: Theme.contentPadV }
        // Above the page and as wide as it.
        Loader {
            x: frame.columnX
            width: frame.columnWidth
            sourceComponent: frame.lead
        }
        Item { width: 1; height: frame.pad }
        Column {
            id: headColumn
            x: frame.columnX
            width: frame.columnWidth
        }
    }
    header: Item {
        id: headerItem
        width: frame.width
        // Whole pixels: with a fractional head the view rounds its position and would then
        // no longer count as at the top when the head grows.
        height: Math.ceil(headBlock.implicitHeight)
        Component.onCompleted: headBlock.parent = headerItem
        onHeightChanged: {
            frame.headHeight = height
            if (frame.showsTop) {
                Qt.callLater(frame.positionViewAtBeginning)
            } else {
                frame.keptAt = frame.scrolledBy
                Qt.callLater(frame.keepScroll)
            }
        }
    }
    footer: Item {
        width: frame.width
        height: frame.pad + Theme.contentPadV
    }
}
