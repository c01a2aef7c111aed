import QtQuick

// `tagrow`: tags side by side, 6 apart, wrapping, 4 above.
Flow {
    spacing: 6
    topPadding: 4
}
