import QtQuick
import QtQuick.Templates as T
import Kavri

// `theme-toggle`: a round button 14 from the right and 78 above the bottom edge.
T.Button {
    id: t
    // Qt's buttons do nothing on a screen reader's "press" by themselves.
    Accessible.onPressAction: t.clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing { control: t; controlRadius: 20 }
    objectName: "themeToggle"
    // Over the page, out of its flow: read and reached last, wherever it stands.
    readonly property bool floats: true
    width: 40
    height: 40
    hoverEnabled: true
    text: Theme.dark ? "☀️" : "🌙"
    // What a press changes to.
    Accessible.name: Theme.dark ? "Светлая тема" : "Тёмная тема"
    T.ToolTip.visible: hovered
    T.ToolTip.text: "Сменить тему"
    scale: hovered ? 1.1 : 1
    rotation: hovered ? 15 : 0
    Behavior on scale { NumberAnimation { duration: Theme.hoverDuration } }
    Behavior on rotation { NumberAnimation { duration: Theme.hoverDuration } }
    background: Surface {
        radius: 20
        fill: Theme.bgElevated
        shadow: "md"
    }
    contentItem: PlainText {
        text: t.text
        font.pixelSize: 18
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
