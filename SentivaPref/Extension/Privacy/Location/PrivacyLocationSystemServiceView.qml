import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The System Services sheet: a switch per system service, the menu-bar icon switch and Done.
// It is open while the model's showSystemServices is true and the page that declares it stands.
// While it is on screen it presents administrator authorization itself, so that prompts for its
// switches come over the sheet.
Sheet {
    id: root

    required property QtObject service  // a PrivacyLocationSystemService

    objectName: "SystemServicesSheet"
    heading: sheetHeader.text
    closePolicy: Popup.NoAutoClose
    topPadding: Theme.dialogPadding

    // A host of its own each time the sheet is shown, living only while it is.
    property QtObject authenticationHost: null
    Component {
        id: hostComponent
        AuthenticationWindowHost {}
    }

    Presentation.presented: root.service.showSystemServices
    Presentation.onDismissed: root.service.showSystemServices = false

    onOpened: {
        root.service.refresh()
        authenticationHost = hostComponent.createObject(root.contentItem)
        authenticationHost.registerHost()
    }
    onClosed: {
        if (!authenticationHost)
            return
        authenticationHost.unregisterHost()
        authenticationHost.destroy()
        authenticationHost = null
    }

    contentItem: ColumnLayout {
        spacing: Theme.contentSpacing

        Label {
            id: sheetHeader
            objectName: "SystemServicesHeader"
            //% "System Services"
            text: qsTrId("SYSTEM_SERVICES_HEADER")
            font.bold: true
            font.pixelSize: Theme.dialogTitleFontSize
            color: Theme.textPrimary
            Layout.fillWidth: true
        }

        Card {
            Layout.fillWidth: true
            Layout.preferredHeight: rows.height + 2 * Theme.smallSpacing

            ListView {
                id: rows
                objectName: "SystemServicesList"
                y: Theme.smallSpacing
                width: parent.width
                height: Math.min(contentHeight, Theme.systemServicesListMaximumHeight)
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                // Tab goes through the rows as drawn and brings the focused one into sight.
                FocusInView {
                    flickable: rows
                }
                model: root.service.serviceListModel
                // The row's required `item` is the model's item role.
                delegate: CardRow {
                    id: serviceRow
                    required property int index
                    required property QtObject item
                    width: ListView.view.width
                    first: index === 0
                    verticalPadding: 0
                    PrivacyItemView {
                        item: serviceRow.item
                        width: parent.width
                    }
                }
            }
        }

        FormSwitch {
            id: locationMenuToggle
            objectName: "System_Services_LocMenu_Toggle"
            //% "Show the location symbol in the menu bar while system services use your location"
            text: qsTrId("SYSTEM_SERVICES_LOCMENU")
            enabled: !root.service.disabled
            checked: root.service.locationME
            onToggled: {
                root.service.locationME = checked
                // The preference changes only once it is written; until then the stored value shows.
                checked = Qt.binding(() => root.service.locationME)
            }
            Layout.fillWidth: true
        }
    }

    footer: AlertButtons {
        TextButton {
            objectName: "SystemServicesDone"
            //% "Done"
            text: qsTrId("DONE")
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: root.service.done()
        }
    }
    // Return presses Done (Sheet), and Escape closes the sheet as Done does.
    Shortcut {
        sequence: "Escape"
        enabled: root.opened
        onActivated: root.service.done()
    }

    Alert {
        id: loadError
        objectName: "SignificantLocationsLoadError"
        preferredWidth: Theme.alertWidth
        presented: root.service.meridexLoadError
        onDismissed: root.service.meridexLoadError = false
        //% "Significant Locations Unavailable"
        title: qsTrId("FREQUENT_LOCATIONS_LOAD_ERROR_TITLE")
        //% "The significant locations settings could not be loaded."
        message: qsTrId("FREQUENT_LOCATIONS_LOAD_ERROR_BODY")

        footer: AlertButtons {
            TextButton {
                objectName: "SignificantLocationsLoadErrorOK"
                //% "OK"
                text: qsTrId("OK")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
