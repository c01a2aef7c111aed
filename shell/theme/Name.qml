import QtQuick
import Kavri

// `name`: weight 600, size 15, 2 below.
PlainText {
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontName
    font.weight: Font.DemiBold
    color: Theme.text
    bottomPadding: 2
    elide: Text.ElideRight
}
