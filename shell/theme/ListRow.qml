import QtQuick
import QtQuick.Layouts
import Kavri

// `row`: content at the left and actions at the right, vertically centred; in the compact
// layout the actions go below the content over the full width. Enters with a slide in and
// lifts on hover.
Surface {
    id: row

    default property alias content: body.data
    property alias actions: actionsFlow.data
    readonly property bool stacked: Theme.compactLayout
    // Read as one item: its texts in reading order, unless the row names itself.
    readonly property bool readsAsOne: true
    property string spokenName: ""
    Accessible.role: Accessible.ListItem
    Accessible.name: spokenName !== "" ? spokenName : Speech.textOf(row)
    property bool hoverLift: true

    implicitHeight: (stacked ? body.implicitHeight + (actionsFlow.naturalWidth > 0 ? 12 + actionsFlow.height : 0)
                             : Math.max(body.implicitHeight, actionsFlow.height)) + 2 * Theme.rowPadV
    width: parent ? parent.width : implicitWidth
    radius: Theme.radius
    fill: Theme.bgElevated
    shadow: hover.hovered && hoverLift ? "md" : "sm"
    lift: hover.hovered && hoverLift ? 1 : 0

    HoverHandler { id: hover }

    opacity: 0
    Component.onCompleted: enter.start()
    ParallelAnimation {
        id: enter
        NumberAnimation { target: row; property: "opacity"; from: 0; to: 1; duration: Theme.slideDuration; easing.type: Easing.OutCubic }
        NumberAnimation { target: slide; property: "y"; from: 6; to: 0; duration: Theme.slideDuration; easing.type: Easing.OutCubic }
    }
    transform: [Translate { id: slide }, Translate { y: -row.lift }]

    ColumnLayout {
        id: body
        x: Theme.rowPadH
        y: row.stacked ? Theme.rowPadV : (row.height - height) / 2
        width: row.stacked ? row.width - 2 * Theme.rowPadH
                           : row.width - 2 * Theme.rowPadH - (actionsFlow.naturalWidth > 0 ? actionsFlow.width + 12 : 0)
        spacing: 0
    }
    RowActions {
        id: actionsFlow
        x: row.stacked ? Theme.rowPadH : row.width - Theme.rowPadH - width
        y: row.stacked ? body.y + body.height + 12 : (row.height - height) / 2
        width: row.stacked ? row.width - 2 * Theme.rowPadH : Math.min(naturalWidth, row.width * 0.6)
    }
}
