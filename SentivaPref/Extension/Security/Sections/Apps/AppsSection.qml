import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The apps section of the security half: where apps may come from (and whether a profile forces
// it), the last blocked app or script with its allow button, then the system extensions, and a
// note when profiles allow more apps. Decisions live in `section`; this file lays them out.
Column {
    id: root

    // The header of the section's first card.
    property string header: ""
    // Fires every 300 seconds; each tick re-reads the last blocked item.
    required property QtObject lastDeniedAppTimer

    readonly property alias section: section
    readonly property QtObject tarvik: section.tarvik

    width: parent ? parent.width : 0
    spacing: Theme.sectionSpacing

    AppsSectionModel { id: section }

    Connections {
        target: root.lastDeniedAppTimer
        function onTriggered() { section.refreshLastDeniedApp() }
    }
    Component.onCompleted: {
        root.lastDeniedAppTimer.running = true
        if (visible)
            section.refreshLastDeniedApp()
    }
    onVisibleChanged: if (visible) section.refreshLastDeniedApp()

    // ---- the source picker ----
    FormSection {
        objectName: "AllowedAppSourcesSection"
        header: root.header
        visible: true

        RowLayout {
            width: parent ? parent.width : 0
            height: Theme.rowHeight
            spacing: Theme.rowSpacing
            Label {
                id: pickerLabel
                //: Label of the allowed app sources picker
                //% "Allow applications from"
                text: qsTrId("Allow applications from")
                font.pixelSize: Theme.bodyFontSize
                color: Theme.textPrimary
                Layout.leftMargin: Theme.rowHorizontalPadding
                Layout.fillWidth: true
            }
            FormComboBox {
                id: picker
                objectName: "AllowedAppSourcesPicker"
                Accessible.name: pickerLabel.text
                enabled: section.pickerEnabled
                model: section.sourceOptions
                // The chosen option's key is the picker's current text, the same in every language.
                textRole: "key"
                // A source that is none of the options selects nothing.
                currentIndex: section.selectedSourceIndex
                // (The options and the index change one after the other.)
                displayText: currentIndex >= 0 && currentIndex < model.length ? qsTrId(model[currentIndex].key) : ""
                implicitContentWidthPolicy: ComboBox.WidestText
                delegate: ItemDelegate {
                    required property var modelData
                    required property int index
                    width: picker.width
                    highlighted: picker.highlightedIndex === index
                    contentItem: LocalizedText { key: modelData.key }
                }
                onActivated: (index) => {
                    section.chooseSource(index)
                    currentIndex = Qt.binding(() => section.selectedSourceIndex)
                }
                Layout.rightMargin: Theme.rowHorizontalPadding
            }
        }
        ManagedByProfileNotice {
            objectName: "AllowedAppSourcesProfileNote"
            visible: root.tarvik.isAllowedAppSourceImposed
            x: Theme.rowHorizontalPadding
            width: parent ? parent.width - 2 * x : 0
            //: Under the allowed app sources picker while a profile forces it; %@ is a warning symbol
            //% "%@ This setting has been configured by a profile."
            text: qsTrId("%@ This setting has been configured by a profile.")
        }
        Item {  // the card's room under the note
            visible: root.tarvik.isAllowedAppSourceImposed
            width: 1
            height: Theme.cardPadding
        }
    }

    // ---- the last blocked app or script ----
    FormSection {
        objectName: "LastDeniedAppSection"
        visible: root.tarvik.lastDeniedApp !== null
        footnote: section.lastDeniedAppExplanation
        footnoteName: "LastDeniedAppExplanation"

        RowLayout {
            width: parent ? parent.width : 0
            spacing: Theme.rowSpacing
            Label {
                objectName: "LastDeniedAppText"
                text: section.lastDeniedAppText
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.bodyFontSize
                color: Theme.textPrimary
                Layout.fillWidth: true
                Layout.leftMargin: Theme.rowHorizontalPadding
                Layout.topMargin: Theme.cardPadding
                Layout.bottomMargin: Theme.cardPadding
            }
            TextButton {
                id: allowButton
                objectName: "LastDeniedAppAllowButton"
                text: section.allowButtonTitle
                destructive: true
                prominent: section.allowButtonProminent
                onClicked: section.allowLastDeniedApp()
                Layout.rightMargin: Theme.rowHorizontalPadding
            }
        }
    }

    // ---- the system extensions, between the blocked item and the profiles note ----
    SystemExtensionsSection {
        width: root.width
    }

    // ---- profiles that allow more apps ----
    FormSection {
        objectName: "TolmeroProfilesSection"
        visible: root.tarvik.areTolmeroProfilesInstalled

        RowLayout {
            width: parent ? parent.width : 0
            spacing: Theme.rowSpacing
            Label {
                objectName: "TolmeroProfilesNote"
                //: Shown while profiles that allow more apps are installed
                //% "A profile has been installed that allows additional applications."
                text: qsTrId("A profile has been installed that allows additional applications.")
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.bodyFontSize
                color: Theme.textPrimary
                Layout.fillWidth: true
                Layout.leftMargin: Theme.rowHorizontalPadding
                Layout.topMargin: Theme.cardPadding
                Layout.bottomMargin: Theme.cardPadding
            }
            TextButton {
                objectName: "ShowProfilesButton"
                //: Opens the profiles settings
                //% "Show Profiles…"
                text: qsTrId("Show Profiles…")
                onClicked: section.showProfiles()
                Layout.rightMargin: Theme.rowHorizontalPadding
            }
        }
    }

    AnywhereWarningSheet {
        presenter: section.warningSheet
    }
}
