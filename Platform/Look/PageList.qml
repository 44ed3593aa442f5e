import QtQuick
import QtQuick.Controls
import Dovra.Look

// A page that is one list: its rows in the page's column, the page margin from the window's edge
// and centred on a wide window, scrolling under the bar. `rowWidth` is the column's width.
// A list that another page holds as one of its sections (`embedded`) is as tall as all it holds
// and does not scroll: the page that holds it scrolls, and gives it its column.
ListView {
    id: list

    property bool embedded: false
    readonly property real rowWidth: width - leftMargin - rightMargin

    implicitHeight: embedded ? contentHeight : 0
    leftMargin: embedded ? 0 : Theme.sideMargin(width)
    rightMargin: embedded ? 0 : Theme.sideMargin(width)
    topMargin: embedded ? 0 : Theme.pageTopMargin
    bottomMargin: embedded ? 0 : Theme.pageBottomMargin
    interactive: !embedded
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        policy: list.embedded ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded
    }

    // Tab goes through the header, the rows and the footer as they are drawn, and the focused
    // control is scrolled into sight.
    FocusInView {
        flickable: list
    }

    // A vertical list places its column once, from the left margin it had then: it follows the
    // margin as the window's width changes.
    onLeftMarginChanged: contentX = -leftMargin
}
