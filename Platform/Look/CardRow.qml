import QtQuick
import Dovra.Look

// A row of a card that a list draws row by row (a virtualised list over a page): its share of
// the card, rounded above the first row and below the last, with a separator above every row
// but the first. The row's content is declared as children, inset as a card's rows are.
Item {
    id: row

    property bool first: false
    property bool last: false
    property color color: Theme.cardColor
    default property alias content: holder.data
    // The content's room inside the row.
    property int verticalPadding: 5

    implicitHeight: holder.childrenRect.height + 2 * verticalPadding

    Rectangle {
        anchors.fill: parent
        color: row.color
        radius: Theme.cardRadius
        Rectangle {  // squares the corners that are not the card's
            color: row.color
            width: parent.width
            y: row.first ? parent.height / 2 : 0
            height: row.first && row.last ? 0 : (row.first || row.last ? parent.height / 2 : parent.height)
        }
    }
    RowSeparator {
        visible: !row.first
    }
    Item {
        id: holder
        x: Theme.rowHorizontalPadding - Theme.appRowPadding
        y: row.verticalPadding
        width: parent.width - 2 * x
        height: parent.height - 2 * row.verticalPadding
    }
}
