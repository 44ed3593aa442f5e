import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The Advanced sheet. It presents administrator authorization on its own while it is open and
// dismisses itself, which sets the pane model's showAdvancedSheet back to false.
Dialog {
    id: root

    required property QtObject sharedModel  // the pane model

    objectName: "AdvancedSheet"
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 80 : 480, 520)
    padding: 20
    //% "Advanced"
    title: qsTrId("ADVANCED_SHEET_TITLE")

    AuthenticationWindowHost {
        id: authenticationHost
    }

    onOpened: authenticationHost.registerHost()
    onClosed: {
        authenticationHost.unregisterHost()
        root.sharedModel.showAdvancedSheet = false
    }

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            //% "These settings apply to every user of this computer."
            text: qsTrId("ADVANCED_SHEET_SUBTITLE")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: "#6e6e73"
            Layout.fillWidth: true
        }
    }

    footer: DialogButtonBox {
        TextButton {
            objectName: "AdvancedSheetDone"
            //% "Done"
            text: qsTrId("DONE")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: root.close()
        }
    }
}
