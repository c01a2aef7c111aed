import QtQuick
import QtQuick.Layouts
import Kavri

// A dialog's action row, 20 below its content: `leading` buttons at the left (a
// deletion), the buttons given as children at the right (cancel, then the main action).
Item {
    id: actions
    default property alias trailing: trail.data
    property alias leading: lead.data

    width: parent ? parent.width : implicitWidth
    implicitHeight: row.implicitHeight + 20

    RowLayout {
        id: row
        y: 20
        width: actions.width
        spacing: 8
        RowLayout { id: lead; spacing: 8 }
        Item { Layout.fillWidth: true }
        RowLayout { id: trail; spacing: 8 }
    }
}
