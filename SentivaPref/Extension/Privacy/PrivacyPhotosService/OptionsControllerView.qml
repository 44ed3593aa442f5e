import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The options of one app in the photos list. While access is on: the access level (full library
// or limited, with the reset of the limited selection) for a record of the newer format, else a
// note on library access. For an app that used the photo picker, without full access: what
// picker access means and, when its picker uses them, the picker's options. Every change is
// written as it is made; Done (or Return) closes the sheet. `model` is the PrivacyPhotoItem.
FocusScope {
    id: root

    required property QtObject model
    readonly property QtObject item: model
    // The sheet's title, drawn or not: what a screen reader announces the sheet by.
    readonly property string title: optionsTitle.text
    readonly property bool fullAccess: item.enabled && item.accessLevel === 0

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight
    focus: true
    Keys.onReturnPressed: root.item.dismissDetails()
    Keys.onEnterPressed: root.item.dismissDetails()

    // The access levels, one group for the arrows; the row's level decides which is chosen.
    ButtonGroup {
        id: levels
        exclusive: false
    }

    // Laid out as the look's sections are: the sections a section's spacing apart and, in each,
    // its heading, its rows and its footnote a section's inner spacing apart. Done stands at the
    // sheet's margin, as the buttons of a sheet's footer do.
    ColumnLayout {
        id: content
        anchors.fill: parent
        spacing: Theme.sectionSpacing

        // ---- access ----
        ColumnLayout {
            objectName: "accessSection"
            visible: root.item.enabled
            spacing: Theme.sectionInnerSpacing
            Layout.fillWidth: true

            // The levels: the heading, the two levels, the note on resetting.
            ColumnLayout {
                objectName: "accessLevels"
                visible: root.item.showImvaraOptions
                spacing: Theme.sectionInnerSpacing
                Layout.fillWidth: true

                ColumnLayout {
                    objectName: "accessHeading"
                    spacing: Theme.textSpacing
                    Layout.fillWidth: true
                    Label {
                        id: optionsTitle
                        objectName: "photosOptionsTitle"
                        text: qsTrId("%1 PHOTOS_OPTIONS_VIEW").arg(root.item.name)
                        textFormat: Text.PlainText
                        font.bold: true
                        font.pixelSize: Theme.dialogTitleFontSize
                        color: Theme.textPrimary
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Label {
                        text: qsTrId("PHOTOS_OPTIONS_VIEW_DESC")
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        wrapMode: Text.Wrap
                        bottomPadding: Theme.smallSpacing
                        Layout.fillWidth: true
                    }
                }
                ColumnLayout {
                    objectName: "accessRows"
                    spacing: Theme.smallSpacing
                    Layout.fillWidth: true
                    FormRadioButton {
                        objectName: "photosLevel_0"
                        //% "Full Photo Library access"
                        text: qsTrId("Full Photo Library access")
                        autoExclusive: false  // the row's level decides which is chosen
                        ButtonGroup.group: levels
                        checked: root.item.accessLevel === 0
                        onToggled: {
                            root.item.accessLevel = 0
                            checked = Qt.binding(() => root.item.accessLevel === 0)
                        }
                    }
                    RowLayout {
                        spacing: Theme.itemSpacing
                        FormRadioButton {
                            objectName: "photosLevel_1"
                            //% "Limited Access"
                            text: qsTrId("Limited Access")
                            autoExclusive: false  // the row's level decides which is chosen
                            ButtonGroup.group: levels
                            checked: root.item.accessLevel === 1
                            onToggled: {
                                root.item.accessLevel = 1
                                checked = Qt.binding(() => root.item.accessLevel === 1)
                            }
                        }
                        TextButton {
                            objectName: "resetButton"
                            text: qsTrId("RESET")
                            onClicked: root.item.reset()
                        }
                    }
                }
                Label {
                    objectName: "resetNote"
                    text: qsTrId("RESET_NOTE")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionFontSize
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            ColumnLayout {
                objectName: "libraryAccessNote"
                visible: !root.item.showImvaraOptions
                spacing: Theme.textSpacing
                Layout.fillWidth: true
                Label {
                    //% "Photo Library Access"
                    text: qsTrId("Photo Library Access")
                    textFormat: Text.PlainText
                    font.bold: true
                }
                Label {
                    //% "Access to your photos will give applications access to all associated metadata, such as location, depth information, and captions."
                    text: qsTrId("Access to your photos will give applications access to all associated metadata, such as location, depth information, and captions.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        // ---- picker ----
        ColumnLayout {
            objectName: "pickerSection"
            visible: root.item.hasPicker && !root.fullAccess
            spacing: Theme.sectionInnerSpacing
            Layout.fillWidth: true

            ColumnLayout {
                objectName: "pickerHeading"
                spacing: Theme.textSpacing
                Layout.fillWidth: true
                Label {
                    //% "Private Access"
                    text: qsTrId("Private Access")
                    textFormat: Text.PlainText
                    font.bold: true
                }
                Label {
                    //% "This app can show your photo library, but can only access the items you select."
                    text: qsTrId("This app can show your photo library, but can only access the items you select.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            // The picker's options: two switches and the format, then the note on formats.
            ColumnLayout {
                objectName: "pickerOptions"
                visible: root.item.showPickerOptions
                spacing: Theme.sectionInnerSpacing
                Layout.fillWidth: true

                ColumnLayout {
                    objectName: "pickerRows"
                    spacing: Theme.smallSpacing
                    Layout.fillWidth: true
                    FormSwitch {
                        objectName: "includeLocation"
                        Layout.fillWidth: true
                        //% "Include Location"
                        text: qsTrId("Include Location")
                        checked: root.item.pickerIncludesLocation
                        onToggled: root.item.pickerIncludesLocation = checked
                    }
                    FormSwitch {
                        objectName: "includeCaptions"
                        Layout.fillWidth: true
                        //% "Include Captions"
                        text: qsTrId("Include Captions")
                        checked: root.item.pickerIncludesCaptions
                        onToggled: root.item.pickerIncludesCaptions = checked
                    }
                    RowLayout {
                        spacing: Theme.itemSpacing
                        Label {
                            id: formatLabel
                            //% "Format"
                            text: qsTrId("Format")
                            textFormat: Text.PlainText
                        }
                        FormComboBox {
                            id: format
                            objectName: "exportFormat"
                            Accessible.name: formatLabel.text
                            // In the order of the format's raw values.
                            model: [
                                //% "Automatic"
                                QT_TRID_NOOP("Automatic"),
                                //% "Current"
                                QT_TRID_NOOP("Current"),
                                //% "Most Compatible"
                                QT_TRID_NOOP("Most Compatible")
                            ]
                            currentIndex: root.item.pickerExportFormat
                            displayText: qsTrId(model[currentIndex])
                            delegate: ItemDelegate {
                                required property var modelData
                                required property int index
                                width: format.width
                                highlighted: format.highlightedIndex === index
                                text: qsTrId(modelData)
                            }
                            onActivated: (index) => {
                                root.item.pickerExportFormat = index
                                currentIndex = Qt.binding(() => root.item.pickerExportFormat)
                            }
                        }
                    }
                }
                Label {
                    objectName: "formatNote"
                    //% "Choose Automatic for the best format for the destination or Current to prevent file format conversions. Photos and videos may convert to JPG and H.264 formats if you choose Most Compatible."
                    text: qsTrId("Choose Automatic for the best format for the destination or Current to prevent file format conversions. Photos and videos may convert to JPG and H.264 formats if you choose Most Compatible.")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionFontSize
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        TextButton {
            objectName: "doneButton"
            text: qsTrId("DONE")
            highlighted: true
            Layout.alignment: Qt.AlignRight
            // The sheet keeps half its margin under its content: the other half is the button's.
            Layout.bottomMargin: Theme.dialogPadding / 2
            onClicked: root.item.dismissDetails()
        }
    }
}
