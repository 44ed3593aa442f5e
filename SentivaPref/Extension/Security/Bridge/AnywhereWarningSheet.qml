import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The warning shown before apps from anywhere are allowed, over the window of the view that
// holds it, while the presenter asks this view to show it.
Item {
    id: root

    required property QtObject presenter  // the AnywhereWarningSheetPresenter
    readonly property bool shown: presenter.presentingView === root

    Component.onCompleted: presenter.attachView(root)
    Component.onDestruction: presenter.detachView(root)

    Sheet {
        id: sheet
        objectName: "AnywhereWarningSheet"
        heading: warningTitle.text
        parent: Overlay.overlay
        preferredWidth: Theme.alertWidth
        closePolicy: Popup.CloseOnEscape
        topPadding: Theme.dialogPadding
        Presentation.presented: root.shown
        // Taken away with its view, the warning is cancelled.
        Presentation.onDismissed: if (root.shown) root.presenter.cancel()
        onAccepted: root.presenter.allowFromAnywhere()
        // The escape key cancels too.
        onRejected: root.presenter.cancel()

        contentItem: ColumnLayout {
            spacing: Theme.contentSpacing
            WarningMark {
                size: Theme.alertMarkSize
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                id: warningTitle
                objectName: "AnywhereWarningTitle"
                //: Message of the warning shown before apps from anywhere are allowed
                //% "Allow from Anywhere Makes This Dovra Less Secure"
                text: qsTrId("Allow from Anywhere Makes This Dovra Less Secure")
                textFormat: Text.PlainText
                font.bold: true
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Label {
                objectName: "AnywhereWarningMessage"
                //: Informative text of the warning shown before apps from anywhere are allowed
                //% "Allowing apps from anywhere will make your Dovra less secure because this increases the risk of malware from unknown developers. You can keep your Dovra more secure by only allowing apps from developers you trust."
                text: qsTrId("Allowing apps from anywhere will make your Dovra less secure because this increases the risk of malware from unknown developers. You can keep your Dovra more secure by only allowing apps from developers you trust.")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.calloutFontSize
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
        }

        footer: AlertButtons {
            TextButton {
                objectName: "AnywhereWarningCancelButton"
                //: Button of the warning shown before apps from anywhere are allowed
                //% "Cancel"
                text: qsTrId("Cancel")
                // The alert's first button is its default: Return cancels.
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            TextButton {
                objectName: "AnywhereWarningAllowButton"
                //: Destructive button of the warning shown before apps from anywhere are allowed
                //% "Allow From Anywhere"
                text: qsTrId("Allow From Anywhere")
                destructive: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }
}
