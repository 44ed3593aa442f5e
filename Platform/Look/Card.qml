import QtQuick
import Dovra.Look

// A card: the rounded face in the card colour that a page's rows, texts and lists stand on.
// Content is declared as children and placed by the one who uses it.
Rectangle {
    radius: Theme.cardRadius
    color: Theme.cardColor
}
