import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dovra.Look

// A page of the pane: an optional icon and title, then its sections, in one column that keeps
// the page margin from the window's edge and scrolls when it is taller than the window.
// Sections are declared as children. A control inside that takes the keyboard's focus (Tab,
// Shift+Tab) out of sight is scrolled into view.
Flickable {
    id: page

    property string title: ""
    property url iconSource: ""
    // The objectName of the title, so that a check can read it.
    property string titleName: ""
    default property alias sections: column.data
    property alias spacing: column.spacing
    // A page whose column fills the window's height instead of scrolling as a whole: a section
    // with Layout.fillHeight (a list that scrolls itself) takes the room the others leave.
    property bool fillsHeight: false
    // A page that another page holds as one of its sections: the holder keeps the margins and
    // scrolls; this one is as wide as it is given and as tall as its content.
    property bool embedded: false

    readonly property real topRoom: embedded ? 0 : Theme.pageTopMargin
    readonly property real bottomRoom: embedded ? 0 : Theme.pageBottomMargin

    // A page that does not scroll asks for the height of its content.
    implicitHeight: embedded || fillsHeight ? column.implicitHeight + topRoom + bottomRoom : 0
    interactive: !embedded && !fillsHeight
    contentWidth: width
    contentHeight: fillsHeight ? height : column.implicitHeight + topRoom + bottomRoom
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    // The focused item in view, with a section's spacing around it where the page has room.
    function showFocused() {
        const focused = page.Window.activeFocusItem
        if (!focused || !page.interactive || !page.visible || page.height <= 0)
            return
        let inside = false
        for (let item = focused.parent; item && !inside; item = item.parent)
            inside = item === page.contentItem
        if (!inside)
            return
        const top = focused.mapToItem(page.contentItem, 0, 0).y
        const bottom = top + focused.height
        const most = Math.max(0, page.contentHeight - page.height)
        if (top < page.contentY)
            page.contentY = Math.max(0, Math.min(most, top - Theme.sectionSpacing))
        else if (bottom > page.contentY + page.height)
            page.contentY = Math.max(0, Math.min(most, focused.height + 2 * Theme.sectionSpacing > page.height
                                                      ? top - Theme.sectionSpacing
                                                      : bottom - page.height + Theme.sectionSpacing))
    }
    Connections {
        target: page.Window
        function onActiveFocusItemChanged() { page.showFocused() }
    }

    ColumnLayout {
        id: column
        width: page.embedded ? page.width : Math.min(page.width - 2 * Theme.pageMargin, Theme.maxContentWidth)
        height: page.fillsHeight ? page.height - page.topRoom - page.bottomRoom : implicitHeight
        x: (page.width - width) / 2
        y: page.topRoom
        spacing: Theme.sectionSpacing

        Image {
            visible: page.iconSource.toString() !== ""
            source: page.iconSource
            sourceSize: Qt.size(2 * Theme.pageIconSize, 2 * Theme.pageIconSize)
            Layout.preferredWidth: Theme.pageIconSize
            Layout.preferredHeight: Theme.pageIconSize
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: page.titleName
            visible: page.title !== ""
            text: page.title
            textFormat: Text.PlainText
            font.pixelSize: Theme.pageTitleFontSize
            font.bold: true
            color: Theme.textPrimary
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
