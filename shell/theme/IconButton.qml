import QtQuick
import QtQuick.Controls.Basic as C
import Kavri
import Kavri.Core

// A button that is one sign ("✕", "📥"), tight around it: bare by default, or on a
// small card-coloured plate with `plate`. `tip` says what it does: the tooltip, and the
// name a screen reader reads ("Закрыть", not "✕").
Btn {
    id: button
    property string tip: ""
    Accessible.name: tip !== "" ? tip : Speech.say(text)
    property bool plate: false

    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8
    textColor: Theme.mutedGrey
    background: Rectangle {
        color: button.plate ? Theme.card : "transparent"
        radius: Theme.radiusSm
    }

    C.ToolTip.visible: tip !== "" && hovered
    C.ToolTip.text: tip
    C.ToolTip.delay: 500
}
