import QtQuick
import Kavri
import Kavri.Core

// `sub`: secondary text, size 13, line height 1.4.
PlainText {
    id: sub
    // Read on its own, unless it is part of a row read as one.
    Accessible.role: Accessible.StaticText
    Accessible.name: Speech.say(text)
    Accessible.ignored: Accessible.name === "" || Speech.insideOne(sub)
    font.family: Theme.fontFamily
    font.pixelSize: Theme.compactLayout ? (Theme.narrow ? 14 : 15) : Theme.fontSub
    color: Theme.textSub
    lineHeight: 1.4
    wrapMode: Text.Wrap
    topPadding: 4
    bottomPadding: 4
}
