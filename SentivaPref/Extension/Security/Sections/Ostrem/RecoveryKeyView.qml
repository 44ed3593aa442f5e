import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The sheet that shows the recovery key so that the user can write it down: the key as plain,
// selectable text, which the keys reach before "Done" and a screen reader reads, and "Done". The
// section sets `recoveryKey` when it opens the sheet; the field is emptied again when the sheet
// closes.
Sheet {
    id: sheet

    property string recoveryKey: ""

    objectName: "RecoveryKeyView"
    heading: sheetTitle.text
    parent: Overlay.overlay
    closePolicy: Popup.CloseOnEscape

    onClosed: recoveryKey = ""

    contentItem: ColumnLayout {
        spacing: Theme.settingSpacing

        ColumnLayout {
            spacing: Theme.smallSpacing
            Layout.fillWidth: true
            Label {
                id: sheetTitle
                objectName: "RecoveryKeyViewTitle"
                //: Label
                //% "Write Down Your Recovery Key"
                text: qsTrId("Write Down Your Recovery Key")
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: Theme.dialogTitleFontSize
                color: Theme.textPrimary
                Layout.fillWidth: true
            }
            Label {
                objectName: "RecoveryKeyViewExplanation"
                //: Label
                //% "If you ever forget your password, you can reset it by entering this key. Write this key down and store it in a safe place. Orvane does not have access to this key."
                text: qsTrId("If you ever forget your password, you can reset it by entering this key. Write this key down and store it in a safe place. Orvane does not have access to this key.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textSecondary
                Layout.fillWidth: true
            }
        }
        Card {
            implicitHeight: keyText.implicitHeight + 2 * Theme.cardPadding
            Layout.fillWidth: true

            SelectableText {
                id: keyText
                objectName: "RecoveryKeyText"
                //: Spoken name of the recovery key on the sheet that shows it, read before the key
                //% "Recovery key"
                Accessible.name: qsTrId("Recovery key")
                secret: true
                x: Theme.cardPadding
                y: Theme.cardPadding
                width: parent.width - 2 * Theme.cardPadding
                text: sheet.recoveryKey
                wrapMode: TextInput.WrapAnywhere
                horizontalAlignment: TextInput.AlignHCenter
                font.bold: true
                font.letterSpacing: Theme.recoveryKeyLetterSpacing
            }
        }
    }

    footer: AlertButtons {
        TextButton {
            objectName: "RecoveryKeyDone"
            //: Button
            //% "Done"
            text: qsTrId("Done")
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
