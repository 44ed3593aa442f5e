import QtQuick
import Dovra.Look

// The line between two rows of a card, along the top of the row it stands in, inset from the
// card's edges. Declared in every row but the first.
Rectangle {
    x: Theme.separatorInset
    width: parent ? parent.width - 2 * Theme.separatorInset : 0
    height: 1
    color: Theme.separator
}
