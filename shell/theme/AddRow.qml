import QtQuick
import Kavri

// `add-row`: a form line, 8 between items, wrapping, 16 below. Fields placed in it share
// the width left by the other items equally, each at least 160 wide.
Flow {
    id: row
    spacing: 8
    bottomPadding: 16
    width: parent ? parent.width : implicitWidth

    readonly property real fieldWidth: {
        let fixed = 0, fields = 0
        for (let i = 0; i < children.length; ++i) {
            const c = children[i]
            if (!c.visible) continue
            if (c.addRowField === true) ++fields
            else fixed += c.implicitWidth
        }
        const gaps = Math.max(0, children.length - 1) * spacing
        return fields === 0 ? 0 : Math.max(160, (width - fixed - gaps) / fields)
    }
}
