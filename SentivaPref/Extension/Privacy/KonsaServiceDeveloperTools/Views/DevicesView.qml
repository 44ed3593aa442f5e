import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The devices section of the developer-tools page: the paired devices (with a detail sheet for
// each), the devices that can be paired, and the dialogs of pairing and unpairing. Everything it
// shows lives in the service; every showing loads the device lists anew.
FocusScope {
    id: root

    required property QtObject service
    readonly property color secondaryText: Theme.textSecondary

    objectName: "DevicesView"
    implicitWidth: Theme.viewImplicitWidth
    implicitHeight: column.implicitHeight

    Component.onCompleted: service.loadDevicesForView()
    Component.onDestruction: service.cancelDevicesLoad()

    // A device's icon: its model's type, or the unknown-device symbol, in a 32-point square.
    component DeviceIcon: Item {
        required property string typeIdentifier
        implicitWidth: Theme.deviceIconSize
        implicitHeight: Theme.deviceIconSize
        AsyncIcon {
            anchors.centerIn: parent
            width: Theme.deviceIconSize
            height: Theme.deviceIconSize
            sourceSize: Qt.size(2 * Theme.deviceIconSize, 2 * Theme.deviceIconSize)
            source: parent.typeIdentifier !== ""
                    ? "image://serviceicon/type/" + encodeURIComponent(parent.typeIdentifier)
                    : "image://serviceicon/named/unknown.device"
        }
    }

    component RowsCard: Card {
        default property alias rows: cardColumn.data
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight
        ColumnLayout {
            id: cardColumn
            width: parent.width
            spacing: 0
        }
    }

    ColumnLayout {
        id: column
        x: Theme.sideMargin(root.width)
        y: 0
        width: root.width - 2 * x
        spacing: Theme.sectionInnerSpacing

        // ---- paired devices --------------------------------------------------------------
        ColumnLayout {
            objectName: "PairedDevicesSection"
            visible: root.service.pairedDevicesModel.count > 0
            spacing: Theme.textSpacing
            Layout.fillWidth: true
            Label {
                objectName: "PairedDevicesTitle"
                //: Section header for paired devices.
                //% "Paired Devices"
                text: qsTrId("Paired Devices")
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: Theme.headerFontSize
                color: Theme.textPrimary
                leftPadding: Theme.headerInset
                Layout.fillWidth: true
            }
            Label {
                objectName: "PairedDevicesSubtitle"
                //: Section subheader that describes consequences of having paired devices.
                //% "Paired devices can access your settings and data when connected via USB or Wi-Fi."
                text: qsTrId("Paired devices can access your settings and data when connected via USB or Wi-Fi.")
                textFormat: Text.PlainText
                color: root.secondaryText
                font.pixelSize: Theme.captionFontSize
                wrapMode: Text.Wrap
                leftPadding: Theme.headerInset
                Layout.fillWidth: true
                Layout.bottomMargin: Theme.sectionInnerSpacing - Theme.textSpacing
            }
            RowsCard {
                ListView {
                    id: pairedList
                    objectName: "PairedDevicesList"
                    Layout.fillWidth: true
                    implicitHeight: contentHeight
                    interactive: false
                    model: root.service.pairedDevicesModel
                    delegate: Item {
                        id: pairedRow
                        required property int index
                        required property string name
                        required property bool isConnected
                        required property string typeIdentifier
                        objectName: name + "_PairedRow"
                        width: pairedList.width
                        implicitHeight: Theme.deviceRowHeight
                        RowSeparator {
                            visible: pairedRow.index > 0
                        }
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: Theme.rowHorizontalPadding
                            anchors.rightMargin: Theme.rowHorizontalPadding
                            spacing: Theme.rowSpacing
                            DeviceIcon {
                                typeIdentifier: pairedRow.typeIdentifier
                            }
                            Label {
                                objectName: pairedRow.name + "_Name"
                                text: pairedRow.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: pairedRow.name + "_Status"
                                text: pairedRow.isConnected
                                      //: Status label for when a paired device is connected.
                                      //% "Connected"
                                      ? qsTrId("Connected")
                                      //: Status label for when a paired device is disconnected.
                                      //% "Disconnected"
                                      : qsTrId("Disconnected")
                                textFormat: Text.PlainText
                                color: root.secondaryText
                            }
                            // The row's info button: the device's details.
                            ToolButton {
                                id: infoButton
                                objectName: pairedRow.name + "_Info"
                                //: Spoken name of a paired device's info button, drawn as an "i"; %1 is the device
                                //% "Info about %1"
                                Accessible.name: qsTrId("Info about %1").arg(pairedRow.name)
                                implicitWidth: Theme.infoButtonSize
                                implicitHeight: Theme.infoButtonSize
                                contentItem: Item {
                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: Theme.infoMarkSize
                                        height: Theme.infoMarkSize
                                        radius: width / 2
                                        color: "transparent"
                                        border.color: infoButton.down ? Theme.accent : root.secondaryText
                                        border.width: Theme.infoMarkBorderWidth
                                        Label {
                                            anchors.centerIn: parent
                                            text: "i"
                                            font.pixelSize: Theme.captionFontSize
                                            font.bold: true
                                            color: parent.border.color
                                        }
                                    }
                                }
                                onClicked: root.service.showPairedRow(pairedRow.index)
                            }
                        }
                    }
                }
            }
        }

        // ---- pairable devices ------------------------------------------------------------
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: root.service.pairedDevicesModel.count > 0 ? Theme.sectionSpacing - Theme.sectionInnerSpacing : 0
            Label {
                objectName: "PairableDevicesTitle"
                text: root.service.pairedDevicesModel.count > 0
                      //: Section title when paired devices exist, and are visible alongside pairable devices.
                      //% "Other Devices"
                      ? qsTrId("Other Devices")
                      //: Section title when there are no paired devices, and only pairable devices are visible.
                      //% "Devices"
                      : qsTrId("Devices")
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: Theme.headerFontSize
                color: Theme.textPrimary
                leftPadding: Theme.headerInset
            }
            Item {
                Layout.fillWidth: true
            }
            SmallBusyIndicator {
                objectName: "PairableDevicesProgress"
                running: true
            }
        }
        RowsCard {
            Label {
                objectName: "SearchingLabel"
                visible: root.service.pairableDevicesModel.count === 0
                //: Label that appears when no pairable devices are found yet.
                //% "Searching…"
                text: qsTrId("Searching…")
                textFormat: Text.PlainText
                color: root.secondaryText
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Layout.preferredHeight: Theme.pairingStatusHeight
                verticalAlignment: Text.AlignVCenter
            }
            ListView {
                id: pairableList
                objectName: "PairableDevicesList"
                visible: count > 0
                Layout.fillWidth: true
                implicitHeight: contentHeight
                interactive: false
                model: root.service.pairableDevicesModel
                delegate: Item {
                    id: pairableRow
                    required property int index
                    required property string name
                    required property string typeIdentifier
                    objectName: name + "_PairableRow"
                    width: pairableList.width
                    implicitHeight: Theme.deviceRowHeight
                    RowSeparator {
                        visible: pairableRow.index > 0
                    }

                    HoverHandler {
                        onHoveredChanged: {
                            if (hovered)
                                root.service.hoverPairableRow(pairableRow.index)
                            else if (root.service.hoveredPairableRow === pairableRow.index)
                                root.service.hoverPairableRow(-1)
                        }
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: Theme.rowHorizontalPadding
                        anchors.rightMargin: Theme.rowHorizontalPadding
                        spacing: Theme.rowSpacing
                        DeviceIcon {
                            typeIdentifier: pairableRow.typeIdentifier
                        }
                        Label {
                            objectName: pairableRow.name + "_Name"
                            text: pairableRow.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        // Shown under the pointer, and while the keyboard's focus is on it: Tab
                        // stops on it, and a control that takes the focus is drawn. The focus
                        // leaves it as the page goes too, once the section is gone: the pointer's
                        // row is read only while there is a section to ask.
                        TextButton {
                            id: pairButton
                            objectName: pairableRow.name + "_Pair"
                            //: Button that initiates pairing with a device.
                            //% "Pair"
                            text: qsTrId("Pair")
                            //: Spoken name of a device's Pair button; %1 is the device
                            //% "Pair %1"
                            Accessible.name: qsTrId("Pair %1").arg(pairableRow.name)
                            opacity: pairButton.activeFocus || root?.service.hoveredPairableRow === pairableRow.index ? 1.0 : 0.0
                            onClicked: root.service.pairRow(pairableRow.index)
                        }
                    }
                }
            }
        }
    }

    // ---- pairing -------------------------------------------------------------------------
    ConfirmationAlert {
        objectName: "PairAlert"
        presented: root.service.confirmingPair
        //: Alert title that asks if user wants to pair with a device.
        //% "Pair with “%@”?"
        title: qsTrId("Pair with “%@”?").replace("%@", () => root.service.selectedPairableDeviceName)
        //: Alert message that describes consequences of pairing with a device.
        //% "When paired, your settings and data will be accessible from this computer when connected via Ethernet or Wi-Fi."
        message: qsTrId("When paired, your settings and data will be accessible from this computer when connected via Ethernet or Wi-Fi.")
        //: Button that declines the prompt to pair a device.
        //% "Cancel"
        cancelText: qsTrId("Cancel")
        //% "Pair"
        confirmText: qsTrId("Pair")
        onConfirmed: root.service.confirmPair()
        onDismissed: root.service.confirmingPair = false
    }

    Alert {
        id: codePrompt
        objectName: "CodePrompt"
        // It draws no title: a screen reader announces it by what it asks for.
        heading: codePromptMessage.text
        presented: root.service.isPairing
        onDismissed: root.service.isPairing = false

        contentItem: ColumnLayout {
            spacing: Theme.cardPadding
            Label {
                id: codePromptMessage
                objectName: "CodePromptMessage"
                //% "Enter the verification code displayed on “%@”."
                text: qsTrId("Enter the verification code displayed on “%@”.").replace("%@", () => root.service.selectedPairableDeviceName)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            // The field lives while the prompt is up: shown, it starts the pairing task; removed,
            // it ends it.
            Loader {
                active: codePrompt.visible
                Layout.alignment: Qt.AlignHCenter
                sourceComponent: PinFieldView {
                    Accessible.name: codePromptMessage.text
                    delegate: root.service.currentPairingMediator
                    focus: true
                    Component.onCompleted: {
                        root.service.startPairingTask()
                        forceActiveFocus()
                    }
                    Component.onDestruction: root.service.cancelPairingTask()
                }
            }
        }
        footer: AlertButtons {
            TextButton {
                objectName: "CodePromptCancel"
                //% "Cancel"
                text: qsTrId("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    // ---- a paired device's details -------------------------------------------------------
    Sheet {
        id: detailSheet
        objectName: "DeviceDetailSheet"
        heading: device.name ?? ""
        parent: Overlay.overlay
        closePolicy: Popup.CloseOnEscape
        preferredWidth: Theme.wideAlertWidth

        Presentation.presented: root.service.hasSelectedPairedDevice
        Presentation.onDismissed: root.service.closePairedDevice()
        // The record the sheet opened with.
        property var device: ({})
        onAboutToShow: device = root.service.selectedPairedDevice

        component DetailRow: RowLayout {
            property alias label: labelText.text
            property alias value: valueText.text
            property alias valueFont: valueText.font
            property alias valueName: valueText.objectName
            Layout.fillWidth: true
            Layout.leftMargin: Theme.rowHorizontalPadding
            Layout.rightMargin: Theme.rowHorizontalPadding
            Layout.topMargin: Theme.contentSpacing
            Layout.bottomMargin: Theme.contentSpacing
            Label {
                id: labelText
                textFormat: Text.PlainText
                color: Theme.textPrimary
                Layout.fillWidth: true
            }
            Label {
                id: valueText
                textFormat: Text.PlainText
                color: root.secondaryText
            }
        }

        contentItem: ColumnLayout {
            spacing: Theme.settingSpacing
            RowsCard {
                DetailRow {
                    //: Label for device name value.
                    //% "Name"
                    label: qsTrId("Name")
                    value: detailSheet.device.name ?? ""
                    valueName: "DeviceDetailName"
                }
            }
            RowsCard {
                DetailRow {
                    //: Label for device model value.
                    //% "Device Model"
                    label: qsTrId("Device Model")
                    value: detailSheet.device.deviceModel ?? ""
                    valueName: "DeviceDetailModel"
                }
                DetailRow {
                    //: Label for device serial number value.
                    //% "Serial Number"
                    label: qsTrId("Serial Number")
                    value: detailSheet.device.serialNumber ?? ""
                    valueName: "DeviceDetailSerialNumber"
                    valueFont.family: "monospace"
                }
                DetailRow {
                    //: Label for date that device was paired.
                    //% "Date Paired"
                    label: qsTrId("Date Paired")
                    value: detailSheet.device.datePaired ?? ""
                    valueName: "DeviceDetailDatePaired"
                }
                DetailRow {
                    //: Label for date that device was last connected to.
                    //% "Last Used"
                    label: qsTrId("Last Used")
                    //: Value for when a paired device has never been connected to.
                    //% "Never"
                    value: detailSheet.device.lastUsed ?? qsTrId("Never")
                    valueName: "DeviceDetailLastUsed"
                }
            }
        }
        footer: AlertButtons {
            TextButton {
                objectName: "UnpairButton"
                //: Button that unpairs the selected device.
                //% "Unpair…"
                text: qsTrId("Unpair…")
                destructive: true
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: root.service.confirmingUnpair = true
            }
            TextButton {
                objectName: "DoneButton"
                //: Button that closes the view displaying details about the selected device.
                //% "Done"
                text: qsTrId("Done")
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }

        // Over the sheet, while it is open: the unpair confirmation.
        Alert {
            objectName: "UnpairAlert"
            presented: root.service.confirmingUnpair && root.service.hasSelectedPairedDevice
            onDismissed: root.service.confirmingUnpair = false
            //: Alert title that asks if user wants to unpair with device.
            //% "Are you sure you want to unpair “%@”?"
            title: qsTrId("Are you sure you want to unpair “%@”?").replace("%@", () => root.service.selectedPairedDevice.name ?? "")
            //: Alert message that describes consequences of unpairing device.
            //% "This device will not reconnect automatically. You will have to pair with it again if you want to use it later."
            message: qsTrId("This device will not reconnect automatically. You will have to pair with it again if you want to use it later.")

            footer: AlertButtons {
                TextButton {
                    objectName: "UnpairAlertCancel"
                    //: Button that declines the prompt to unpair a device.
                    //% "Cancel"
                    text: qsTrId("Cancel")
                    DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                }
                TextButton {
                    objectName: "UnpairAlertConfirm"
                    //: Button that confirms the unpairing of a device.
                    //% "Unpair Device"
                    text: qsTrId("Unpair Device")
                    destructive: true
                    DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    onClicked: root.service.unpairSelectedDevice()
                }
            }
        }
    }
}
