import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The pending kernel, system and test records, one switch each, over the pane's window while
// `section.showMultipleApprovalsSheet` holds. Each showing takes a restore point; a switch
// changes its record at once; "OK" (or Return) saves, "Cancel" (or Escape) puts the switches back.
Sheet {
    id: sheet

    required property QtObject section  // a SystemExtensionsSectionModel
    // The rows the list shows at most before it scrolls.
    readonly property int rowsShown: 7

    objectName: "MultipleExtensionsApprovalSheet"
    heading: sheetHeader.text
    parent: Overlay.overlay
    closePolicy: Popup.NoAutoClose
    preferredWidth: Theme.wideAlertWidth
    visible: section.showMultipleApprovalsSheet
    onOpened: section.sheetShown()

    contentItem: ColumnLayout {
        spacing: Theme.contentSpacing

        Label {
            id: sheetHeader
            objectName: "MultipleExtensionsApprovalSheetHeader"
            text: sheet.section.sheetHeader
            textFormat: Text.PlainText
            font.weight: Font.Normal
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Card {
            // Rows of one height: the list shows up to `rowsShown` and scrolls past them.
            implicitHeight: Math.min(rows.count, sheet.rowsShown) * Theme.rowHeight
            Layout.fillWidth: true

            ListView {
                id: rows
                objectName: "MultipleExtensionsList"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // Tab goes through the rows as drawn and brings the focused one into sight.
                FocusInView {
                    flickable: rows
                }
                model: sheet.section.sheetRows
                delegate: Item {
                    id: row
                    required property int index
                    required property QtObject wrapper
                    required property string viewName
                    required property string label
                    required property url iconSource
                    required property bool toggleEnabled

                    width: ListView.view.width
                    height: Theme.rowHeight

                    RowSeparator {
                        visible: row.index > 0
                    }
                    RowLayout {
                        objectName: row.viewName  // the row's identifier
                        anchors.fill: parent
                        spacing: Theme.rowSpacing
                        AsyncIcon {
                            objectName: "ExtensionToggleIcon"
                            source: row.iconSource
                            sourceSize: Qt.size(2 * Theme.rowIconSize, 2 * Theme.rowIconSize)
                            Layout.preferredWidth: Theme.rowIconSize
                            Layout.preferredHeight: Theme.rowIconSize
                            Layout.leftMargin: Theme.rowHorizontalPadding
                        }
                        Label {
                            objectName: "ExtensionToggleLabel"
                            text: row.label
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.bodyFontSize
                            color: Theme.textPrimary
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        FormSwitch {
                            objectName: "ExtensionToggleSwitch"
                            Accessible.name: row.label
                            enabled: row.toggleEnabled
                            checked: row.wrapper ? row.wrapper.isOn : false
                            onToggled: {
                                row.wrapper.isOn = checked
                                checked = Qt.binding(() => row.wrapper ? row.wrapper.isOn : false)
                            }
                            Layout.rightMargin: Theme.rowHorizontalPadding
                        }
                    }
                }
            }
        }
    }

    // A row of its own, not a button box: the buttons alone decide when the sheet closes.
    footer: Item {
        implicitHeight: buttons.implicitHeight + 2 * Theme.sheetFooterPadding
        // Return and Enter press "OK", as a box's highlighted button (Sheet).
        readonly property Item defaultButton: okButton

        RowLayout {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: Theme.dialogPadding
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.buttonSpacing

            TextButton {
                objectName: "MultipleExtensionsCancel"
                //: Dismiss sheet with multiple extensions listed
                //% "Cancel"
                text: qsTrId("Cancel")
                onClicked: sheet.section.cancelSheet()
            }
            TextButton {
                id: okButton
                objectName: "MultipleExtensionsOK"
                //: Validate sheet with multiple extensions listed
                //% "OK"
                text: qsTrId("OK")
                highlighted: true
                // Nothing could be saved while an update of an earlier save runs.
                enabled: !sheet.section.manager.isSavingExtensions
                onClicked: sheet.section.confirmSheet()
            }
        }
    }

    Shortcut {
        sequence: "Escape"
        enabled: sheet.opened
        onActivated: sheet.section.cancelSheet()
    }
}
