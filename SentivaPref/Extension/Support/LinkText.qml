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

    HoverHandler {
        cursorShape: label.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
