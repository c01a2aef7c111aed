import QtQuick
import Kavri

// Page text in the theme's font and colour.
PlainText {
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontPage
    color: Theme.text
    wrapMode: Text.Wrap
}
