import QtQuick
import Kavri

// `sub`: secondary text, size 13, line height 1.4.
PlainText {
    font.family: Theme.fontFamily
    font.pixelSize: Theme.compactLayout ? (Theme.narrow ? 14 : 15) : Theme.fontSub
    color: Theme.textSub
    lineHeight: 1.4
    wrapMode: Text.Wrap
    topPadding: 4
    bottomPadding: 4
}
