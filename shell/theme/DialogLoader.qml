import QtQuick
import Kavri

// Shows a dialog over the whole window while `active`. It stands where the page declares
// it (taking no room) and puts the dialog on top of the window's content.
Item {
    id: holder
    property alias active: loader.active
    property alias sourceComponent: loader.sourceComponent
    readonly property alias item: loader.item

    width: 0
    height: 0

    Loader {
        id: loader
        parent: holder.Window.window ? holder.Window.window.contentItem : holder
        anchors.fill: parent
        z: 1000
        active: false
    }
}
