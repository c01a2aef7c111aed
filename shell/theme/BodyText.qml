import QtQuick
import Kavri
import Kavri.Core

// Page text in the theme's font and colour.
PlainText {
    id: body
    // Read on its own, unless it is part of a row read as one.
    Accessible.role: Accessible.StaticText
    Accessible.name: Speech.say(text)
    Accessible.ignored: Accessible.name === "" || Speech.insideOne(body)
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontPage
    color: Theme.text
    wrapMode: Text.Wrap
    lineHeight: 1.5
}
