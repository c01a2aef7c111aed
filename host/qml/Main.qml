import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Kavri
import Kavri.Core

// The one main window. What it shows is decided by the root: nothing until the stored
// token has been read, the sign-in screen, or the desktop or compact layout.
ApplicationWindow {
    id: window
    visible: true
    color: Theme.bg
    font.family: Theme.fontFamily

    Behavior on color { ColorAnimation { duration: Theme.themeFadeDuration } }

    readonly property string view: App.root.view
    // What the main view shows, changed only once the shared tooltip is let go: it stays
    // parented to the control last hovered, and a layout going away takes that control
    // with it (a TypeError in the style's ToolTip.qml at every sign-out otherwise).
    property string shownView: ""
    onViewChanged: {
        main.ToolTip.toolTip.parent = null
        shownView = view
    }
    Component.onCompleted: shownView = view
    // Development: open the desktop bar's "Ещё" overlay once the layout is up.
    property bool overlayOpen: false

    Binding { target: Theme; property: "name"; value: App.root.theme }
    Binding { target: Theme; property: "windowWidth"; value: window.width }
    Binding { target: Theme; property: "compactLayout"; value: window.view === "compact" }
    onWidthChanged: App.root.windowWidth = width

    ShellModel {
        id: shellModel
        app: App
    }

    Loader {
        id: main
        objectName: "mainView"
        anchors.fill: parent
        sourceComponent: window.shownView === "signin" ? signIn
                       : window.shownView === "desktop" ? desktop
                       : window.shownView === "compact" ? compact : null
    }
    Component { id: signIn; SignInScreen {} }
    Component { id: desktop; DesktopLayout { shell: shellModel; overlayOpen: window.overlayOpen } }
    Component { id: compact; CompactLayout { shell: shellModel } }

    ThemeToggle {
        visible: window.view === "desktop"
        // Beside a sidebar on the right rather than over its "Выйти".
        x: window.width - width - 14 - (App.root.navPos === "right" && !App.root.compact ? Theme.sidebarWidth : 0)
        y: window.height - height - 78
        z: 500
        onClicked: App.root.toggleTheme()
    }

    // Undo and redo keys, and the line with "Отменить" after a slip-prone change.
    UndoLayer { z: 1500 }

    DialogLayer { z: 2000 }
}
