import QtQuick
import QtQuick.Layouts
import Kavri
import Kavri.Core

// The Rooms page: heading, the add row, and one row per room.
PageFrame {
    id: page
    objectName: "roomsPage"
    spacing: 10

    RoomsPageModel {
        id: rooms
        objectName: "roomsModel"
        app: App
    }

    H1 {
        width: parent.width
        text: rooms.texts.title
        bottomPadding: spaceBelow
    }
    // What Ctrl+Z and Ctrl+Shift+Z would do, under the title (the page head of other pages holds it).
    UndoPair { bottomPadding: 12 }
    Sub {
        width: parent.width
        text: rooms.texts.intro
        bottomPadding: 16
    }

    // `add-row`: only the button adds. The studio's rooms are the owner's to change: a
    // teacher sees them (to choose one for a lesson), and the service refuses their change.
    AddRow {
        id: addRow
        visible: !App.root.teacher
        Field {
            objectName: "roomName"
            readonly property bool addRowField: true
            width: addRow.fieldWidth
            placeholderText: rooms.texts.nameHint
            text: rooms.name
            onTextEdited: rooms.name = text
        }
        Btn {
            objectName: "addRoomButton"
            text: Texts.add
            onClicked: rooms.add()
        }
    }

    Sub {
        objectName: "emptyText"
        width: parent.width
        visible: rooms.noRooms
        text: rooms.emptyText
    }

    model: rooms.rooms
    delegate: ListRow {
        required property var roomId
        required property string name
        x: page.columnX
        width: page.columnWidth
        Name {
            Layout.fillWidth: true
            text: name
        }
        actions: Btn {
            objectName: "removeRoom_" + roomId
            visible: !App.root.teacher
            variant: "ghost"
            text: Texts.remove
            onClicked: rooms.remove(roomId)
        }
    }
}
