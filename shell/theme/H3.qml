import QtQuick
import Kavri

// A heading: bold, letter spacing −0.02 em.
PlainText {
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontH3
    font.weight: Font.Bold
    font.letterSpacing: -0.02 * Theme.fontH3
    color: Theme.text
    wrapMode: Text.Wrap
    lineHeight: Theme.compactLayout ? 1.2 : 1.0
    // Spacing the role asks for; layouts read these.
    readonly property int spaceBelow: 8
    readonly property int spaceAbove: 0
}
