import QtQuick
import Kavri

// What a page shows instead of its list: a big sign, a title, a line of help and, below,
// the buttons given as children (side by side, wrapping on a narrow page).
Column {
    id: empty
    property string icon: ""
    property string title: ""
    property string text: ""
    property bool showActions: true
    default property alias actions: buttons.data

    width: parent ? parent.width : implicitWidth
    topPadding: 60
    bottomPadding: 60

    PlainText {
        anchors.horizontalCenter: parent.horizontalCenter
        text: empty.icon
        font.pixelSize: Theme.emptyIconFont
        bottomPadding: 16
    }
    H3 {
        objectName: "emptyTitle"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: empty.title
        bottomPadding: 8
    }
    BodyText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: empty.text
        color: Theme.mutedGrey
        bottomPadding: 20
    }
    Flow {
        id: buttons
        visible: empty.showActions
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, childrenWidth())
        spacing: 8
        function childrenWidth() {
            let w = 0
            let n = 0
            for (let i = 0; i < children.length; ++i) {
                if (!children[i].visible)
                    continue
                w += children[i].implicitWidth + (n++ > 0 ? spacing : 0)
            }
            return w
        }
    }
}
