import QtQuick

// `row-actions`: the actions of a row, 6 apart, wrapping when short of room.
Flow {
    id: flow
    spacing: 6
    // The width all items need on one line.
    readonly property real naturalWidth: {
        let w = 0, n = 0
        for (let i = 0; i < children.length; ++i) {
            if (!children[i].visible) continue
            w += children[i].width   // what the item takes, set or implicit
            ++n
        }
        return n ? w + (n - 1) * spacing : 0
    }
}
