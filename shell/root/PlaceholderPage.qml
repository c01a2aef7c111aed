import QtQuick
import Kavri

// Stands in for a page whose view is not part of this build yet.
Column {
    spacing: 8
    H1 { text: "Kavri CRM" }
    Sub { text: "Этот раздел появится в следующей версии." }
}
