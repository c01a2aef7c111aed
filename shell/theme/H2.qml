import QtQuick
import Kavri
import Kavri.Core

// A heading: bold, letter spacing −0.02 em.
PlainText {
    id: heading
    Accessible.role: Accessible.Heading
    Accessible.name: Speech.say(text)
    Accessible.ignored: Accessible.name === "" || Speech.insideOne(heading)
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontH2
    font.weight: Font.Bold
    font.letterSpacing: -0.02 * Theme.fontH2
    color: Theme.text
    wrapMode: Text.Wrap
    lineHeight: Theme.compactLayout ? 1.2 : 1.0
    // Spacing the role asks for; layouts read these.
    readonly property int spaceBelow: 8
    readonly property int spaceAbove: 24
}
