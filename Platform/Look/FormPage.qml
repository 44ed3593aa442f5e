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

    // The focused control in view, with a section's spacing around it where the page has room.
    FocusInView {
        flickable: page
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
