import QtQuick
import QtQuick.Templates as T
import Sentiva

// A text of the pane's catalogue, which may hold Markdown links. Its links go to the nearest
// LinkHandler target: on the main list and on every page of its navigation stack, the list's
// link handler.
T.Label {
    id: label
    textFormat: Text.MarkdownText
    color: palette.windowText
    wrapMode: Text.Wrap
    linkColor: Theme.link
    onLinkActivated: link => LinkHandler.open(link)

    HoverHandler {
        cursorShape: label.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
