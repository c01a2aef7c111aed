import QtQuick
import Kavri

// Text in the theme's font and colour, drawn as plain text: names, notes, tags, file
// cells and service texts can hold "<b>" or "<img src=…>", which Qt's automatic format
// would render or fetch. Every text component of the theme builds on this one; set
// `textFormat` only for a fixed text of the program's own.
Text {
    textFormat: Text.PlainText
    font.family: Theme.fontFamily
    color: Theme.text
}
