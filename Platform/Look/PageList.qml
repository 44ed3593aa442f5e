import QtQuick
import QtQuick.Controls
import Dovra.Look

// A page that is one list: its rows in the page's column, the page margin from the window's edge
// and centred on a wide window, scrolling under the bar. `rowWidth` is the column's width.
ListView {
    id: list

    readonly property real rowWidth: width - leftMargin - rightMargin

    leftMargin: Theme.sideMargin(width)
    rightMargin: Theme.sideMargin(width)
    topMargin: Theme.pageTopMargin
    bottomMargin: Theme.pageBottomMargin
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    // Tab goes through the header, the rows and the footer as they are drawn, and the focused
    // control is scrolled into sight.
    FocusInView {
        flickable: list
    }

    // A vertical list places its column once, from the left margin it had then: it follows the
    // margin as the window's width changes.
    onLeftMarginChanged: contentX = -leftMargin
}
