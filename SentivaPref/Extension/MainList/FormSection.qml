import QtQuick
import QtQuick.Controls

// A section of a grouped form: an optional header above a rounded card holding the rows.
// Rows are declared as children; they are stacked in the card.
Column {
    id: section

    property string header: ""
    default property alias rows: card.data
    // Whether the section has rows to show (a section without rows takes no room).
    property bool hasRows: card.height > 0

    spacing: 6
    width: parent ? parent.width : 0
    visible: hasRows

    Label {
        visible: section.header !== ""
        text: section.header
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.bold: true
        color: "#1d1d1f"
        leftPadding: 4
    }

    Rectangle {
        width: section.width
        height: card.height
        radius: 10
        color: "#ffffff"

        Column {
            id: card
            width: parent.width
        }
        // The outline, drawn over the rows.
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.color: "#dcdce1"
            border.width: 1
        }
    }
}
