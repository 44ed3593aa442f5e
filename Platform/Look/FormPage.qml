import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dovra.Look

// A page of the pane: an optional icon and title, then its sections, in one column that keeps
// the page margin from the window's edge and scrolls when it is taller than the window.
// Sections are declared as children.
Flickable {
    id: page

    property string title: ""
    property url iconSource: ""
    // The objectName of the title, so that a check can read it.
    property string titleName: ""
    default property alias sections: column.data
    property alias spacing: column.spacing

    contentWidth: width
    contentHeight: column.implicitHeight + Theme.pageTopMargin + Theme.pageBottomMargin
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        width: Math.min(page.width - 2 * Theme.pageMargin, Theme.maxContentWidth)
        x: (page.width - width) / 2
        y: Theme.pageTopMargin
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
