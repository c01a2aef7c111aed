import QtQuick
import Kavri

// A label in a dialog: on its own line, size 13, muted grey, 12 above and 6 below.
PlainText {
    width: parent ? parent.width : implicitWidth
    font.family: Theme.fontFamily
    font.pixelSize: Theme.compactLayout ? Theme.fontPage : 13
    color: Theme.mutedGrey
    topPadding: 12
    bottomPadding: 6
    wrapMode: Text.Wrap
}
