import QtQuick
import QtQuick.Controls.Basic as C
import QtQuick.Templates as T
import Kavri

// A selector in the field look, for the business pages' forms.
C.ComboBox {
    id: select
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontField
    leftPadding: Theme.compactLayout ? 12 : 14
    rightPadding: 32
    topPadding: 10
    bottomPadding: 10
    implicitHeight: Math.max(Theme.controlMinHeight, contentItem.implicitHeight + topPadding + bottomPadding)

    contentItem: PlainText {
        text: select.displayText
        font: select.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: PlainText {
        x: select.width - width - 12
        y: (select.height - height) / 2
        text: "▾"
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontField
        color: Theme.textSub
    }
    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: 13
            color: Theme.focusRing
            visible: select.activeFocus
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: select.activeFocus || select.popup.visible ? Theme.accent : Theme.border
        }
    }
    delegate: T.ItemDelegate {
        id: entry
        required property int index
        required property var modelData
        width: select.width
        padding: 8
        leftPadding: 14
        highlighted: select.highlightedIndex === index
        contentItem: PlainText {
            text: entry.modelData
            font: select.font
            color: Theme.text
            elide: Text.ElideRight
        }
        background: Rectangle { color: entry.highlighted ? Theme.bgSubtle : Theme.bgElevated }
    }
    popup: T.Popup {
        y: select.height + 2
        width: select.width
        implicitHeight: Math.min(list.contentHeight + 2, 320)
        padding: 1
        contentItem: ListView {
            id: list
            clip: true
            implicitHeight: contentHeight
            model: select.popup.visible ? select.delegateModel : null
            currentIndex: select.highlightedIndex
            C.ScrollBar.vertical: ScrollBar {}
        }
        background: Rectangle {
            color: Theme.bgElevated
            border.width: 1
            border.color: Theme.border
            radius: Theme.radiusSm
        }
    }
}
