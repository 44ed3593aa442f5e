import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Dovra.Look

// A section of a page: an optional header above a rounded card holding the rows, and under it an
// optional footnote. Rows are declared as children; they are stacked in the card. Content that is
// not a row takes the card's padding (`padded`).
Column {
    id: section

    property string header: ""
    property string footnote: ""
    // The footnote's objectName, so that a check can read it (none by default).
    property string footnoteName: ""
    // Room around the content inside the card, for content that is not a row.
    property bool padded: false
    default property alias rows: card.data
    // Whether the section has rows to show (a section without rows takes no room).
    property bool hasRows: card.height > 0

    spacing: Theme.sectionInnerSpacing
    width: parent ? parent.width : 0
    Layout.fillWidth: true
    visible: hasRows

    T.Label {
        visible: section.header !== ""
        width: section.width
        text: section.header
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.headerFontSize
        font.bold: true
        color: Theme.textPrimary
        leftPadding: Theme.headerInset
    }

    Card {
        id: cardFace
        width: section.width
        height: card.height > 0 ? card.height + (section.padded ? 2 * Theme.cardPadding : 0) : 0

        Column {
            id: card
            x: section.padded ? Theme.cardPadding : 0
            y: section.padded ? Theme.cardPadding : 0
            width: parent.width - 2 * x
            spacing: section.padded ? Theme.rowSpacing : 0
        }
    }

    T.Label {
        objectName: section.footnoteName
        visible: section.footnote !== ""
        width: section.width
        text: section.footnote
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.captionFontSize
        color: Theme.textSecondary
        leftPadding: Theme.headerInset
        rightPadding: Theme.headerInset
    }
}
