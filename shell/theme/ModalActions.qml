import QtQuick

// `modal-actions`: the dialog's buttons, 8 apart, 20 above.
Flow {
    width: parent ? parent.width : implicitWidth
    spacing: 8
    topPadding: 20
}
