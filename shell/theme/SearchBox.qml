import QtQuick
import QtQuick.Layouts
import Kavri

// A page's search box: "🔍", the field and a "✕" that empties it, on a white card with
// a soft shadow. The page owns the text: bind `text` and take `edited`.
ShadowBox {
    id: box
    property string text: ""
    property string placeholder: ""
    signal edited(string text)

    // Focus the field (the page's first field takes focus when it opens).
    function focusField() { field.forceActiveFocus() }

    width: parent ? parent.width : implicitWidth
    height: Theme.searchHeight
    radius: Theme.searchRadius
    shadowY: 2
    shadowBlur: 10
    shadowColor: Theme.searchShadow

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10
        PlainText {
            text: "🔍"
            opacity: 0.5
            font.pixelSize: Theme.searchIconFont
        }
        Field {
            id: field
            objectName: "searchField"
            Layout.fillWidth: true
            implicitWidth: 0
            leftPadding: 0
            rightPadding: 0
            font.pixelSize: Theme.searchFont
            placeholderText: box.placeholder
            label: "Поиск"
            Accessible.searchEdit: true
            text: box.text
            onTextEdited: box.edited(text)
            background: null
        }
        IconButton {
            objectName: "clearSearch"
            visible: box.text !== ""
            text: "✕"
            tip: "Очистить поиск"
            textSize: Theme.clearFont
            onClicked: {
                box.edited("")
                field.forceActiveFocus()
            }
        }
    }
}
