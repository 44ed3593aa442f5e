import QtQuick
import Sentiva

// The pane's one link. Either a text of the catalogue holding Markdown links, which go to the
// nearest LinkHandler target (on the main list and on every page of its navigation stack, the
// list's link handler), or, with `wholeLink`, a plain text that is a link as a whole (a "Learn
// more…") and says `activated`. Drawn in the pane's link colour, it takes the keyboard's focus
// on Tab and follows its link on Space or Return. A screen reader reads its words (the look's
// MarkdownLabel: a link's words without the Markdown around them and the address they go to),
// and hears a whole link as a link (a plain text item, since a label is always announced as
// text, whatever role it declares).
MarkdownLabel {
    id: label

    // The whole text is one link: plain text in the link colour, `activated` when followed.
    property bool wholeLink: false
    signal activated()

    // The first link of a Markdown text: the one the keyboard follows.
    readonly property string firstLink: {
        if (wholeLink)
            return ""
        const found = /\]\(([^)\s]+)\)/.exec(text)
        return found ? found[1] : ""
    }

    function follow() {
        if (wholeLink)
            activated()
        else if (firstLink !== "")
            LinkHandler.open(firstLink)
    }

    textFormat: wholeLink ? Text.PlainText : Text.MarkdownText
    color: wholeLink ? Theme.link : Theme.textPrimary
    activeFocusOnTab: wholeLink || firstLink !== ""
    Accessible.role: wholeLink ? Accessible.Link : Accessible.StaticText
    Accessible.onPressAction: label.follow()
    onLinkActivated: link => LinkHandler.open(link)

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            label.follow()
            event.accepted = true
        }
    }

    Rectangle {  // the focus ring
        anchors.fill: parent
        visible: label.activeFocus
        color: "transparent"
        border.color: Theme.focusRing
        border.width: 1
        radius: Theme.focusRingRadius
    }

    TapHandler {
        enabled: label.wholeLink
        onTapped: label.activated()
    }
    HoverHandler {
        cursorShape: label.wholeLink || label.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
