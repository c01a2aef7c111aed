import QtQuick
import QtQuick.Controls.Basic as C
import Kavri
import Kavri.Core

// `name`: weight 600, size 15, 2 below. Cut short, it shows itself whole as a tooltip.
PlainText {
    id: name
    Accessible.role: Accessible.StaticText
    Accessible.name: Speech.say(text)
    Accessible.ignored: Accessible.name === "" || Speech.insideOne(name)
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontName
    font.weight: Font.DemiBold
    color: Theme.text
    bottomPadding: 2
    elide: Text.ElideRight

    HoverHandler { id: hover; enabled: name.truncated }
    C.ToolTip.visible: hover.hovered && name.truncated
    C.ToolTip.text: text
    C.ToolTip.delay: 500
}
