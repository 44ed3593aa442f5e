import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The sheet that shows the recovery key so that the user can write it down: the key as plain,
// selectable text, and "Done". The section sets `recoveryKey` when it opens the sheet; the field
// is emptied again when the sheet closes.
Dialog {
    id: sheet

    property string recoveryKey: ""

    objectName: "RecoveryKeyView"
    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(480, (parent ? parent.width : 480) - 40)
    padding: 20

    onClosed: recoveryKey = ""

    contentItem: ColumnLayout {
        spacing: 12

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Label {
                objectName: "RecoveryKeyViewTitle"
                //: Label
                //% "Write Down Your Recovery Key"
                text: qsTrId("Write Down Your Recovery Key")
                textFormat: Text.PlainText
                font.bold: true
                Layout.fillWidth: true
            }
            Label {
                objectName: "RecoveryKeyViewExplanation"
                //: Label
                //% "If you ever forget your password, you can reset it by entering this key. Write this key down and store it in a safe place. Orvane does not have access to this key."
                text: qsTrId("If you ever forget your password, you can reset it by entering this key. Write this key down and store it in a safe place. Orvane does not have access to this key.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: sheet.palette.placeholderText
                Layout.fillWidth: true
            }
        }
        Rectangle {
            radius: 8
            color: sheet.palette.base
            border.color: sheet.palette.mid
            implicitHeight: keyText.implicitHeight + 20
            Layout.fillWidth: true

            TextEdit {
                id: keyText
                objectName: "RecoveryKeyText"
                x: 10
                y: 10
                width: parent.width - 20
                text: sheet.recoveryKey
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                horizontalAlignment: TextEdit.AlignHCenter
                color: sheet.palette.buttonText
                font.bold: true
                font.letterSpacing: 1.8
            }
        }
    }

    footer: DialogButtonBox {
        padding: 20
        Button {
            objectName: "RecoveryKeyDone"
            //: Button
            //% "Done"
            text: qsTrId("Done")
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
