import QtQuick
import Kavri

// `tag`, `tag ok`, `tag bad`: a small pill.
Rectangle {
    id: tag
    property string kind: ""
    property alias text: label.text
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 6
    radius: 12
    color: kind === "ok" ? Theme.tagOkFill : kind === "bad" ? Theme.tagBadFill : Theme.bgSubtle
    PlainText {
        id: label
        anchors.centerIn: parent
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontTag
        font.weight: Font.Medium
        color: tag.kind === "ok" ? Theme.ok : tag.kind === "bad" ? Theme.bad : Theme.textSub
    }
}
