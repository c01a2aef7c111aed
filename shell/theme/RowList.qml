import QtQuick

// `list`: a vertical stack, 10 between items.
Column {
    spacing: 10
}
