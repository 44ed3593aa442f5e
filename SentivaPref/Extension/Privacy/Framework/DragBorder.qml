import QtQuick
import Sentiva

// The outline drawn over a list while a file is dragged over it: a clear area with a border of
// `color`, `lineWidth` wide and drawn inside the bounds, the whole at `outlineOpacity`.
Item {
    id: root

    property color color: Theme.accent
    property real lineWidth: 2
    property real outlineOpacity: 0.5

    opacity: outlineOpacity
    enabled: false  // lets the pointer through

    Card {
        anchors.fill: parent
        color: "transparent"
        border.color: root.color
        border.width: root.lineWidth
    }
}
