import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kavri
import Kavri.Core

// `onboard`: three first steps with a progress count and bar; "✕" hides it for good.
Surface {
    id: panel
    required property var shell
    objectName: "quickStart"
    implicitHeight: column.implicitHeight + 40
    fill: Theme.bgElevated
    shadow: "sm"
    Component.onCompleted: shell.refreshOnboard()

    // The stripe along the top edge.
    Item {
        width: parent.width
        height: 3
        clip: true
        GradientBox { width: parent.width; height: 24; radius: Theme.radius }
    }

    T.Button {
        id: close
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        FocusRing { control: close; controlRadius: Theme.radiusSm }
        objectName: "onboardClose"
        Accessible.onPressAction: close.clicked()
        x: parent.width - width - 10
        y: 10
        z: 1
        width: 28
        height: 28
        hoverEnabled: true
        T.ToolTip.visible: hovered
        T.ToolTip.text: "Скрыть подсказки"
        Accessible.name: "Скрыть подсказки"
        rotation: hovered ? 90 : 0
        Behavior on rotation { NumberAnimation { duration: Theme.hoverDuration } }
        background: Rectangle { radius: Theme.radiusSm; color: close.hovered ? Theme.bad : Theme.bgSubtle }
        contentItem: PlainText {
            text: "✕"
            font.pixelSize: 14
            color: close.hovered ? Theme.white : Theme.textSub
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        onClicked: panel.shell.dismissOnboard()
    }

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.rightMargin: 34
            Layout.bottomMargin: 12
            PlainText {
                Layout.fillWidth: true
                text: "🚀 Быстрый старт с Kavri CRM"
                Accessible.role: Accessible.Heading
                Accessible.name: Speech.say(text)
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.bold: true
                color: Theme.text
                wrapMode: Text.Wrap
            }
            Sub {
                objectName: "onboardCount"
                text: panel.shell.onboardDone + " / 3"
                Accessible.name: "Выполнено " + panel.shell.onboardDone + " из 3"
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            height: 6
            radius: 3
            color: Theme.bgSubtle
            GradientBox {
                height: parent.height
                radius: 3
                width: parent.width * panel.shell.onboardDone / 3
                Behavior on width { NumberAnimation { duration: Theme.progressDuration; easing.type: Easing.OutCubic } }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: panel.shell.onboardSteps
                Rectangle {
                    id: step
                    required property var modelData
                    required property int index
                    objectName: "onboardStep" + index
                    // A step is read as one, with whether it is done; its button on its own.
                    readonly property bool readsAsOne: true
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.label + (modelData.done ? ", выполнено" : "")
                    Layout.fillWidth: true
                    implicitHeight: Math.max(stepRow.implicitHeight, 20) + 20
                    radius: Theme.radiusSm
                    color: Theme.bgSubtle
                    opacity: modelData.done ? 0.6 : 1
                    RowLayout {
                        id: stepRow
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        spacing: 10
                        PlainText { text: step.modelData.done ? "✅" : "⬜"; font.pixelSize: 14 }
                        PlainText {
                            Layout.fillWidth: true
                            text: step.modelData.label
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.Medium
                            font.strikeout: step.modelData.done
                            color: Theme.text
                            wrapMode: Text.Wrap
                        }
                        Btn {
                            objectName: "onboardButton" + step.index
                            visible: !step.modelData.done
                            text: step.modelData.button
                            onClicked: step.modelData.page !== "" ? App.root.goToPage(step.modelData.page)
                                                                  : panel.shell.enableNotifications()
                        }
                    }
                }
            }
        }
    }
}
