import QtQuick
import Kavri

// `cards`: a grid of equal columns, each at least 200 wide, as many as fit (two in the
// compact layout); 16 between, 20 above and below. Children are StatCards; each gets its
// index for the top stripe.
Grid {
    id: grid
    width: parent ? parent.width : 0
    spacing: 16
    topPadding: 20
    bottomPadding: 20
    columns: Theme.compactLayout ? 2 : Math.max(1, Math.floor((width + spacing) / (200 + spacing)))
    readonly property real cellWidth: (width - (columns - 1) * spacing) / columns
    onChildrenChanged: number()
    Component.onCompleted: number()
    function number() {
        let k = 0
        for (let i = 0; i < children.length; ++i) {
            if (children[i].stripeIndex !== undefined)
                children[i].stripeIndex = k++
        }
    }
}
