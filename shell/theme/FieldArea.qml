import QtQuick
import QtQuick.Templates as T
import Kavri

// A multi-line field; in a dialog it fills with the page background. Its notes are one
// subject each, so Tab moves on as in every other field; Ctrl+Tab types a tab.
T.TextArea {
    id: area

    property bool inModal: false
    // What the field holds, as a person names it ("Сумма"); without it the placeholder
    // names the field. With both, the placeholder is the hint.
    property string label: ""
    // Set once the field is complete: it writes its own name and hint then (a password
    // field none).
    property bool made: false
    Component.onCompleted: made = true
    Accessible.name: !made ? "" : label !== "" ? label : placeholderText
    Accessible.description: made && label !== "" ? placeholderText : ""
    property int lines: 3

    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontField
    color: Theme.text
    placeholderTextColor: Theme.textMuted
    selectionColor: Theme.accent
    selectedTextColor: Theme.white
    wrapMode: TextEdit.Wrap
    topPadding: 10
    bottomPadding: 10
    leftPadding: Theme.compactLayout ? 12 : 14
    rightPadding: leftPadding
    implicitWidth: 200
    implicitHeight: Math.max(inModal ? 80 : 0, Theme.controlMinHeight,
                             Math.max(contentHeight, lines * font.pixelSize * 1.4) + topPadding + bottomPadding)

    Keys.onTabPressed: (event) => {
        if (event.modifiers & Qt.ControlModifier)
            area.insert(area.cursorPosition, "\t")
        else
            area.moveFocus(true)
        event.accepted = true
    }
    Keys.onBacktabPressed: (event) => {
        area.moveFocus(false)
        event.accepted = true
    }
    // Within a dialog, the dialog decides where Tab goes (it keeps the focus inside).
    function moveFocus(forward) {
        for (let p = area.parent; p; p = p.parent) {
            if (p.keepsFocus === true) {
                p.moveFocus(forward)
                return
            }
        }
        area.nextItemInFocusChain(forward).forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    PlainText {
        x: area.leftPadding
        y: area.topPadding
        width: area.width - area.leftPadding - area.rightPadding
        text: area.placeholderText
        font: area.font
        color: area.placeholderTextColor
        wrapMode: Text.Wrap
        visible: area.length === 0 && area.preeditText.length === 0
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: Theme.radiusSm + 3
            color: Theme.focusRing
            visible: area.activeFocus
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusSm
            color: area.inModal ? Theme.bg : Theme.bgElevated
            border.width: 1
            border.color: area.activeFocus ? Theme.accent : Theme.border
        }
    }
}
