import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Kavri

// The one main window. What it shows is decided by the root.
ApplicationWindow {
    id: window
    required property var dialogs
    visible: true
    color: Theme.bg

    Behavior on color { ColorAnimation { duration: Theme.themeFadeDuration } }

    Text {
        anchors.centerIn: parent
        text: "🎓 Kavri CRM"
        color: Theme.text
        font.pixelSize: Theme.fontH1
    }
}
