import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The calendar options of one app: full or add-only access, written as soon as it is chosen.
// There is no Cancel; Done (or Return) closes the sheet. `model` is the PrivacyCalendarItem.
FocusScope {
    id: root

    required property QtObject model
    readonly property QtObject item: model
    // The sheet's title, drawn or not: what a screen reader announces the sheet by.
    readonly property string title: optionsTitle.text

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight
    focus: true
    Keys.onReturnPressed: root.item.dismissDetails()
    Keys.onEnterPressed: root.item.dismissDetails()

    // The levels, one group for the arrows; the row's level decides which is chosen.
    ButtonGroup {
        id: levels
        exclusive: false
    }

    // Laid out as the photos options are: the heading and the levels a section's inner spacing
    // apart, Done a section's spacing under them at the sheet's margin.
    ColumnLayout {
        id: content
        anchors.fill: parent
        spacing: Theme.sectionSpacing

        ColumnLayout {
            objectName: "calendarLevels"
            spacing: Theme.sectionInnerSpacing
            Layout.fillWidth: true

            ColumnLayout {
                objectName: "calendarHeading"
                spacing: Theme.textSpacing
                Layout.fillWidth: true
                Label {
                    id: optionsTitle
                    objectName: "calendarOptionsTitle"
                    text: qsTrId("%1 CALENDARS_OPTIONS_VIEW").arg(root.item.name)
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: Theme.dialogTitleFontSize
                    color: Theme.textPrimary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    text: qsTrId("CALENDARS_OPTIONS_VIEW_DESC")
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            ColumnLayout {
                objectName: "calendarRows"
                spacing: Theme.smallSpacing
                Layout.fillWidth: true
                // Level 0 is full access, 2 add-only; any other level selects neither.
                Repeater {
                    model: [
                        //: Picker label for full access
                        //% "Full Calendar access"
                        { value: 0, key: QT_TRID_NOOP("Full Calendar access") },
                        //: Picker label for add only access
                        //% "Add Only Access"
                        { value: 2, key: QT_TRID_NOOP("Add Only Access") }
                    ]
                    delegate: FormRadioButton {
                        required property var modelData
                        objectName: "calendarLevel_" + modelData.value
                        text: qsTrId(modelData.key)
                        // The row's level decides which is chosen, never the other button.
                        autoExclusive: false
                        ButtonGroup.group: levels
                        checked: root.item.accessLevel === modelData.value
                        onToggled: {
                            root.item.accessLevel = modelData.value
                            // A write that fails puts the level back, which the choice shows again.
                            checked = Qt.binding(() => root.item.accessLevel === modelData.value)
                        }
                    }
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
