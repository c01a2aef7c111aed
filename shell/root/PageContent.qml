import QtQuick
import QtQuick.Controls.Basic as C
import Kavri
import Kavri.Core

// The scrolling content area: the quick-start panel, then the current page.
Flickable {
    id: area
    required property var shell
    property bool showQuickStart: true
    property int padV: Theme.contentPadV
    property int padH: Theme.contentPadH

    contentWidth: width
    contentHeight: column.implicitHeight + 2 * padV
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    C.ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        width: Math.min(Theme.contentMaxWidth, area.width) - 2 * area.padH
        x: (area.width - Math.min(Theme.contentMaxWidth, area.width)) / 2 + area.padH
        y: area.padV
        spacing: 0

        QuickStart {
            id: quickStart
            width: parent.width
            shell: area.shell
            visible: area.showQuickStart && shell.onboardShown
        }
        Item { width: 1; height: 24; visible: quickStart.visible }
        Loader {
            id: page
            objectName: "pageLoader"
            width: parent.width
            source: App.root.pageUrl
            // Pages with long lists scroll their rows in view only; they need the area.
            onLoaded: if ("scrollArea" in item) item.scrollArea = area
        }
    }
}
