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
    font.pixelSize: Theme.fontH3
    font.weight: Font.Bold
    font.letterSpacing: -0.02 * Theme.fontH3
    color: Theme.text
    wrapMode: Text.Wrap
    lineHeight: Theme.compactLayout ? 1.3 : 1.0
    // Spacing the role asks for; layouts read these.
    readonly property int spaceBelow: 8
    readonly property int spaceAbove: 0
}
