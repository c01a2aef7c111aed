import QtQuick
import QtQuick.Controls.Basic as C
import Kavri
import Kavri.Core

// The "Отменить: …" / "Повторить: …" pair of a page's head: shown while there is
// something to take back or do again, each saying what.
Row {
    id: pair
    readonly property var session: App.root ? App.root.session : null
    readonly property bool canUndo: session ? session.canUndo : false
    readonly property bool canRedo: session ? session.canRedo : false
    readonly property string undoText: session ? session.undoText : ""
    readonly property string redoText: session ? session.redoText : ""
    spacing: 4
    visible: canUndo || canRedo

    Btn {
        objectName: "undoButton"
        visible: pair.canUndo
        variant: "ghost"
        text: "↶ " + pair.undoText
        width: Math.min(implicitWidth, Theme.undo.pairMaxWidth)
        Accessible.name: pair.undoText
        C.ToolTip.visible: hovered
        C.ToolTip.text: pair.undoText
        C.ToolTip.delay: 500
        onClicked: pair.session.undo()
    }
    Btn {
        objectName: "redoButton"
        visible: pair.canRedo
        variant: "ghost"
        text: "↷ " + pair.redoText
        width: Math.min(implicitWidth, Theme.undo.pairMaxWidth)
        Accessible.name: pair.redoText
        C.ToolTip.visible: hovered
        C.ToolTip.text: pair.redoText
        C.ToolTip.delay: 500
        onClicked: pair.session.redo()
    }
}
