import QtQuick
import QtQuick.Templates as T
import Kavri
import Kavri.Core

// `btn` and its variants: "" (plain), "primary", "ghost", "danger", "paid".
T.Button {
    id: btn
    // Qt's buttons do nothing on a screen reader's "press" by themselves.
    Accessible.onPressAction: btn.clicked()
    Accessible.name: Speech.say(text)
    FocusRing { control: btn; controlRadius: btn.plain ? Theme.radiusSm : 10 }

    property string variant: ""
    // A screen may ask for a smaller text; the compact layout overrides it.
    property int textSize: Theme.fontControl
    property color textColor: variant === "primary" ? Theme.white
                            : variant === "ghost" ? (hovered ? Theme.text : Theme.textSub)
                            : variant === "danger" ? Theme.dangerText
                            : Theme.text
    readonly property bool plain: variant === "" || variant === "paid"

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    font.family: Theme.fontFamily
    font.pixelSize: Theme.compactLayout ? Theme.fontControl : textSize
    font.weight: variant === "primary" ? Font.DemiBold : Font.Medium
    topPadding: Theme.compactLayout ? 12 : plain ? 9 : 10
    bottomPadding: topPadding
    leftPadding: Theme.compactLayout ? 20 : plain ? 16 : 18
    rightPadding: leftPadding
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(Theme.controlMinHeight, implicitContentHeight + topPadding + bottomPadding)

    // The pointing hand, as on every clickable thing.
    HoverHandler { cursorShape: btn.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }

    readonly property real _lift: hovered && !pressed ? 1 : 0
    transform: Translate { y: -btn._lift }

    contentItem: PlainText {
        text: btn.text
        font: btn.font
        color: btn.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Behavior on color { ColorAnimation { duration: Theme.hoverDuration } }
    }

    background: Surface {
        radius: btn.plain ? Theme.radiusSm : 10
        gradient: btn.variant === "primary"
        fill: btn.plain ? (btn.hovered ? Theme.bgSubtle : Theme.bgElevated)
            : btn.variant === "ghost" ? (btn.hovered ? Theme.bgSubtle : "transparent")
            : btn.variant === "danger" ? Theme.dangerFill
            : "transparent"
        line: btn.variant === "danger" ? Theme.dangerLine
            : btn.variant === "primary" ? "transparent" : Theme.border
        lineWidth: btn.variant === "primary" ? 0 : 1
        shadow: btn.hovered && !btn.pressed ? "md" : (btn.plain ? "sm" : "")
    }
}
