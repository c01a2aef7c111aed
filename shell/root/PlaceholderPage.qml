import QtQuick
import Kavri

// Stands in for a page whose view is not part of this build yet.
PageFrame {
    pad: 0
    maxWidth: Theme.contentMaxWidth
    Column {
        width: parent.width
        spacing: 8
        H1 { text: "Kavri CRM" }
        Sub { text: "Этот раздел появится в следующей версии." }
    }
}
