import QtQuick
import Kavri

// `card` with `num` and `lbl`: a counter with a 3-pixel stripe along its top edge.
Surface {
    id: card
    // Read as one: "Доход за месяц: 12 000 ₽".
    readonly property bool readsAsOne: true
    Accessible.role: Accessible.StaticText
    Accessible.name: lbl + ": " + num
    property string num: ""
    property string lbl: ""
    property int stripeIndex: 0
    // The value's colour: "" ordinary, "ok" green, "bad" red; a page may name its own.
    property string tone: ""
    property color okColor: Theme.ok
    property color badColor: Theme.bad

    width: parent && parent.cellWidth !== undefined ? parent.cellWidth : implicitWidth
    implicitWidth: 200
    implicitHeight: column.implicitHeight + 40
    fill: Theme.bgElevated
    shadow: hover.hovered ? "md" : "sm"
    lift: hover.hovered ? 2 : 0
    HoverHandler { id: hover }

    // The stripe, clipped to the card's rounded top.
    Item {
        width: parent.width
        height: 3
        clip: true
        GradientBox {
            width: parent.width
            height: card.radius * 2
            radius: card.radius
            from: Theme.stripeStart(card.stripeIndex)
            to: Theme.stripeEnd(card.stripeIndex)
        }
    }
    Column {
        id: column
        x: 20
        y: 20
        width: parent.width - 40
        // A long figure ("1984200 ₽" in a narrow card) gets a smaller type, never a cut.
        PlainText {
            objectName: "statValue"
            width: parent.width
            text: card.num
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            font.family: Theme.fontFamily
            font.pixelSize: 32
            font.weight: Font.ExtraBold
            font.letterSpacing: -0.64
            color: card.tone === "ok" ? card.okColor : card.tone === "bad" ? card.badColor : Theme.text
            bottomPadding: 6
        }
        PlainText {
            text: card.lbl
            width: parent.width
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSub
            font.weight: Font.Medium
            color: Theme.textSub
            wrapMode: Text.Wrap
        }
    }
}
