import QtQuick
import QtQuick.Controls.Basic as C
import Kavri
import Kavri.Core

// The first rows of the file under the first headers: a frame at most 300 high whose
// rows scroll under a fixed header row.
Rectangle {
    id: table
    property var headers: []
    property var rows: []
    readonly property real columnWidth: headers.length > 0 ? width / headers.length : width
    readonly property int rowHeight: Theme.compactLayout ? Theme.importSheet.rowHeightCompact : Theme.importSheet.rowHeight

    height: Math.min(Theme.importSheet.previewMaxHeight, headerRow.height + body.contentHeight + 2)
    color: "transparent"
    radius: Theme.radiusSm
    border.width: 1
    border.color: Theme.border
    clip: true

    Row {
        id: headerRow
        x: 1
        y: 1
        height: table.rowHeight
        Repeater {
            model: table.headers
            Rectangle {
                required property string modelData
                width: (table.width - 2) / Math.max(1, table.headers.length)
                height: table.rowHeight
                color: Theme.bgSubtle
                PlainText {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    verticalAlignment: Text.AlignVCenter
                    text: parent.modelData
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.compactLayout ? Theme.fontPage : Theme.fontSub
                    font.weight: Font.DemiBold
                    color: Theme.textSub
                }
            }
        }
    }
    Flickable {
        id: body
        x: 1
        y: headerRow.y + headerRow.height
        width: table.width - 2
        height: table.height - y - 1
        contentWidth: width
        contentHeight: rowsColumn.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        C.ScrollBar.vertical: ScrollBar {}
        Column {
            id: rowsColumn
            width: body.width
            Repeater {
                model: table.rows
                Row {
                    id: line
                    required property var modelData
                    required property int index
                    // A line of the file, read with its columns: "Имя: Анна, Баланс: 4".
                    Accessible.role: Accessible.ListItem
                    Accessible.name: Speech.on ? ScreenReader.joined(Array.from(line.modelData).map(
                                         (v, i) => v === "" ? "" : (table.headers[i] || "") + ": " + v)) : ""
                    height: table.rowHeight
                    Repeater {
                        model: line.modelData
                        Rectangle {
                            required property string modelData
                            required property int index
                            width: body.width / Math.max(1, table.headers.length)
                            height: table.rowHeight
                            color: "transparent"
                            Rectangle { width: parent.width; height: 1; color: Theme.border }
                            PlainText {
                                objectName: "previewCell_" + line.index + "_" + parent.index
                                anchors.fill: parent
                                anchors.leftMargin: 8
                                anchors.rightMargin: 8
                                verticalAlignment: Text.AlignVCenter
                                text: parent.modelData
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.compactLayout ? Theme.fontPage : Theme.fontSub
                                color: Theme.text
                            }
                        }
                    }
                }
            }
        }
    }
}
