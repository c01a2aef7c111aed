import QtQuick
import Kavri

// A page's head: the title with an optional count pill at the left, the page's buttons
// (given as children) at the right; the buttons go below when the line is too short.
Item {
    id: head
    property string title: ""
    property string count: ""      // the pill; hidden when empty
    default property alias actions: buttons.data

    readonly property bool wrapped: titleRow.implicitWidth + Theme.headGap + buttons.implicitWidth > width
    width: parent ? parent.width : implicitWidth
    height: (wrapped ? titleRow.implicitHeight + Theme.headGap + buttons.implicitHeight
                     : Math.max(titleRow.implicitHeight, buttons.implicitHeight)) + Theme.headBelow

    Row {
        id: titleRow
        y: head.wrapped ? 0 : (Math.max(implicitHeight, buttons.implicitHeight) - implicitHeight) / 2
        spacing: 8
        H1 {
            anchors.verticalCenter: parent.verticalCenter
            text: head.title
            wrapMode: Text.NoWrap
        }
        Rectangle {
            visible: head.count !== ""
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: countText.implicitWidth + 20
            implicitHeight: countText.implicitHeight + 4
            width: implicitWidth
            height: implicitHeight
            radius: 12
            color: Theme.chipFill
            PlainText {
                id: countText
                objectName: "pageCount"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                anchors.centerIn: parent
                text: head.count
                font.pixelSize: Theme.compactLayout ? Theme.fontPage : Theme.countFont
                color: Theme.mutedGrey
            }
        }
        UndoPair { anchors.verticalCenter: parent.verticalCenter }
    }
    Row {
        id: buttons
        x: head.wrapped ? 0 : head.width - implicitWidth
        y: head.wrapped ? titleRow.implicitHeight + Theme.headGap
                        : (Math.max(titleRow.implicitHeight, implicitHeight) - implicitHeight) / 2
        spacing: 8
    }
}
