import QtQuick
import QtQuick.Controls
import Sentiva

// A text of the pane's catalogue, which may hold Markdown links. Its links go to the nearest
// LinkHandler target: on the main list and on every page of its navigation stack, the list's
// link handler.
Label {
    id: label
    textFormat: Text.MarkdownText
    wrapMode: Text.Wrap
    linkColor: Theme.link
    onLinkActivated: link => LinkHandler.open(link)
    // Set when the pointer comes to or leaves a link, not bound: see FormRow's focus policy.
    onHoveredLinkChanged: hover.cursorShape = hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor

    HoverHandler {
        id: hover
    }
}
