import QtQuick
import Kavri
import Kavri.Core

// A label in a dialog: on its own line, size 13, muted grey, 12 above and 6 below.
PlainText {
    id: label
    // Read on its own, unless it is part of a row read as one.
    Accessible.role: Accessible.StaticText
    Accessible.name: Speech.say(text)
    Accessible.ignored: Accessible.name === "" || Speech.insideOne(label)
    width: parent ? parent.width : implicitWidth
    font.family: Theme.fontFamily
    font.pixelSize: Theme.compactLayout ? Theme.fontPage : 13
    color: Theme.mutedGrey
    topPadding: 12
    bottomPadding: 6
    wrapMode: Text.Wrap
}
