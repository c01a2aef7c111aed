import QtQuick
import QtQuick.Controls.Basic as C
import QtQuick.Templates as T
import Kavri

// A selector of the add row over entries {text, section}: a section entry is a title
// drawn between the choices, not a choice itself.
C.ComboBox {
    id: select
    textRole: "text"
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontField
    leftPadding: Theme.compactLayout ? 12 : 14
    rightPadding: 32
    topPadding: 10
    bottomPadding: 10
    implicitHeight: Math.max(Theme.controlMinHeight, contentItem.implicitHeight + topPadding + bottomPadding)

    HoverHandler { cursorShape: Qt.PointingHandCursor }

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
            radius: Theme.radiusSm + 3
            color: Theme.focusRing
            visible: select.activeFocus
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusSm
            color: Theme.bgElevated
            border.width: 1
            border.color: select.activeFocus || select.popup.visible ? Theme.accent : Theme.border
        }
    }
    delegate: T.ItemDelegate {
        id: entry
        required property int index
        required property var modelData
        readonly property bool section: modelData.section === true
        width: select.width
        padding: 8
        leftPadding: section ? 10 : 20
        enabled: !section
        highlighted: select.highlightedIndex === index && !section
        contentItem: PlainText {
            text: entry.modelData.text
            font.family: select.font.family
            font.pixelSize: select.font.pixelSize
            font.weight: entry.section ? Font.DemiBold : Font.Normal
            color: entry.section ? Theme.textSub : Theme.text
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
