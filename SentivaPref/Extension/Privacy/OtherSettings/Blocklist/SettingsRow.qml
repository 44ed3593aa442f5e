import QtQuick
import QtQuick.Controls
import Sentiva

// One row of a person list: the leading view in a 20 × 20 frame beside the title and, when
// there is one, the dimmed subtitle; 5 points of room above and below. The leading view is the
// row's child.
Column {
    id: row

    property string title: ""
    property string subtitle: ""
    default property alias leadingView: leading.data

    Item {
        width: 1
        height: (Theme.rowHeight - Theme.leadingMarkSize) / 2
    }
    Row {
        spacing: Theme.itemSpacing
        Item {
            id: leading
            width: Theme.leadingMarkSize
            height: Theme.leadingMarkSize
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Label {
                text: row.title
                textFormat: Text.PlainText
                font.pixelSize: Theme.bodyFontSize
                color: Theme.textPrimary
                elide: Text.ElideRight
                width: Math.min(implicitWidth, row.width - Theme.leadingMarkSize - Theme.itemSpacing)
            }
            Label {
                visible: row.subtitle.length > 0
                text: row.subtitle
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionFontSize
                color: Theme.textSecondary
                elide: Text.ElideRight
                width: Math.min(implicitWidth, row.width - Theme.leadingMarkSize - Theme.itemSpacing)
            }
        }
    }
    Item {
        width: 1
        height: (Theme.rowHeight - Theme.leadingMarkSize) / 2
    }
}
