import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dovra.Look

// The platform's ad-transparency sheet, the whole of its window: what DovraOS chooses the ads on
// this device by, in the look's sheet frame, and Done. Return, Enter and Escape close it too.
// `roomWidth` is the width of the window it stands over: it is as wide as a wide alert while
// that window has room.
Pane {
    id: sheet

    property real roomWidth: Theme.wideAlertWidth + 2 * Theme.pageMargin
    signal done()

    objectName: "AdTransparencySheetFrame"
    width: Theme.dialogWidth(Theme.wideAlertWidth, roomWidth)
    height: implicitHeight
    padding: 0
    font.pixelSize: Theme.bodyFontSize
    Component.onCompleted: {
        Theme.applyPalette(palette)
        doneButton.forceActiveFocus()
    }

    Accessible.role: Accessible.Dialog
    Accessible.name: title.text

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Escape) {
            event.accepted = true
            sheet.done()
        }
    }

    background: Rectangle {
        color: Theme.dialogColor
        border.color: Theme.buttonBorder
    }

    contentItem: ColumnLayout {
        spacing: 0
        Label {
            id: title
            objectName: "AdTransparencySheetTitle"
            text: "Ad Information"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.bold: true
            font.pixelSize: Theme.dialogTitleFontSize
            color: Theme.textPrimary
            leftPadding: Theme.dialogPadding
            rightPadding: Theme.dialogPadding
            topPadding: Theme.dialogPadding
            bottomPadding: Theme.sheetTitleBottomPadding + Theme.sheetContentTopPadding
            Layout.fillWidth: true
        }
        Label {
            objectName: "AdTransparencySheetMessage"
            text: "DovraOS chooses the ads you see in its apps from information about this Dovra and your account, such as the apps you download, the kind of device and your country or region. Your information is not shared with other companies."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            leftPadding: Theme.dialogPadding
            rightPadding: Theme.dialogPadding
            bottomPadding: Theme.dialogPadding / 2
            Layout.fillWidth: true
        }
        AlertButtons {
            Layout.fillWidth: true
            TextButton {
                id: doneButton
                objectName: "AdTransparencySheetDone"
                text: "Done"
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: sheet.done()
            }
        }
    }
}
