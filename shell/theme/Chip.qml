import QtQuick
import QtQuick.Templates as T
import Kavri
import Kavri.Core

// A chip: kind "sort" (outlined, for a choice among a few) or "tag" (filled, for a
// filter by tag), with the state `on`. In the compact layout it is sized like every
// other button.
T.Button {
    id: chip
    // Qt's buttons do nothing on a screen reader's "press" by themselves.
    Accessible.onPressAction: chip.clicked()
    FocusRing { control: chip; controlRadius: chip.sort ? 20 : 12 }
    property string kind: "sort"
    property bool on: false
    readonly property bool sort: kind === "sort"
    // A choice that is on or off: read with its state.
    Accessible.name: Speech.say(text)
    // Set once the control is complete: it writes its own (unchecked) state then.
    property bool made: false
    Component.onCompleted: made = true
    Accessible.checkable: made
    Accessible.checked: made && on

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    font.family: Theme.fontFamily
    font.pixelSize: Theme.compactLayout ? Theme.fontControl : sort ? Theme.chipFont : Theme.chipTagFont
    topPadding: Theme.compactLayout ? 12 : sort ? 6 : 4
    bottomPadding: topPadding
    leftPadding: Theme.compactLayout ? 20 : 12
    rightPadding: leftPadding
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(Theme.controlMinHeight, implicitContentHeight + topPadding + bottomPadding)

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    contentItem: PlainText {
        text: chip.text
        font: chip.font
        color: chip.on ? Theme.white : chip.sort ? Theme.text : Theme.chipText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: chip.sort ? 20 : 12
        color: chip.on ? Theme.chipOn : chip.sort ? "transparent" : Theme.chipFill
        border.width: chip.sort ? 1 : 0
        border.color: chip.on ? Theme.chipOn : Theme.border
    }
}
