import QtQuick
import QtQuick.Controls
import Sentiva

// The frame of every sheet and alert of the pane: a modal panel over the page with the pane's
// face, corners and padding, its title (if any) in line with its body. Buttons go in `footer`
// (AlertButtons), Cancel before the default action.
Dialog {
    id: sheet

    // The title's objectName, so that a check can read it.
    property string titleName: objectName + "Title"

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Theme.sheetWidth
    leftPadding: Theme.dialogPadding
    rightPadding: Theme.dialogPadding
    topPadding: title !== "" ? 4 : Theme.dialogPadding
    bottomPadding: Theme.dialogPadding / 2
    font.pixelSize: Theme.bodyFontSize

    background: Rectangle {
        color: Theme.dialogColor
        radius: Theme.dialogRadius
        border.color: Theme.buttonBorder
    }

    // Sheets name apps, devices and errors: every text is drawn as it stands.
    header: Label {
        objectName: sheet.titleName
        visible: text !== ""
        text: sheet.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.bold: true
        font.pixelSize: Theme.dialogTitleFontSize
        color: Theme.textPrimary
        leftPadding: Theme.dialogPadding
        rightPadding: Theme.dialogPadding
        topPadding: Theme.dialogPadding
        bottomPadding: 8
    }
}
