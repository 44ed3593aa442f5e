import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// One privacy row: icon and title (with the status line and the managed notice under it), then
// the switch with the recent-use and missing marks, or the ask/allow/deny picker, or no control,
// and last the details button with its sheet. Everything it shows comes from `item`; the switch and
// the picker write back through the row, which refuses a change while one is in flight.
Item {
    id: root

    required property QtObject item  // a PrivacyItem
    // Whether the keys can use a control of the row: its switch or picker, or its details button.
    readonly property bool hasEnabledControl: (!item.hideControl && !item.controlLocked)
                                              || (item.hasDetailsButton && !item.detailsLocked)
    // What names its controls aloud: the app's name, unless its list says more (a tree's row).
    property string spokenName: item.name

    implicitWidth: layout.implicitWidth + 2 * layout.anchors.margins
    implicitHeight: Math.max(Theme.appRowMinimumHeight, layout.implicitHeight + 2 * Theme.appRowVerticalPadding)

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: Theme.appRowPadding
        spacing: Theme.rowSpacing

        AsyncIcon {
            objectName: "appIcon"
            visible: root.item.image.toString() !== ""
            source: root.item.image
            sourceSize: Qt.size(2 * Theme.rowIconSize, 2 * Theme.rowIconSize)
            Layout.preferredWidth: Theme.rowIconSize
            Layout.preferredHeight: Theme.rowIconSize
            Layout.alignment: Qt.AlignVCenter
        }

        ColumnLayout {
            spacing: 1
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter

            Label {
                objectName: root.item.name + "_Title"
                text: root.item.name
                textFormat: Text.PlainText
                font.pixelSize: Theme.bodyFontSize
                color: Theme.textPrimary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: root.item.name + "_Status"
                visible: root.item.hasStatus
                text: root.item.status
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionFontSize
                color: Theme.textSecondary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Loader {
                objectName: root.item.name + "_Managed"
                active: root.item.isManaged
                visible: active
                // The words alone: a row's notice carries no mark.
                sourceComponent: ManagedByProfileNotice {
                    showsMark: false
                }
                Layout.fillWidth: true
            }
        }

        Loader {
            id: control
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: root.item.hideControl ? null : (root.item.triState ? picker : toggle)
        }

        // The details button after the main part of the row.
        Loader {
            active: root.item.hasDetailsButton
            visible: active
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: TextButton {
                objectName: "detailsButton"
                text: root.item.detailsButtonTitle
                // Every app's row has one: the spoken name says whose it is.
                //: Spoken name of a button of a row: the button's title, then the row's name
                //% "%1, %2"
                Accessible.name: qsTrId("%1, %2").arg(text).arg(root.spokenName)
                enabled: !root.item.detailsLocked
                onClicked: root.item.presentDetails(root.Window.window)
            }
        }
    }

    Component {
        id: toggle

        RowLayout {
            spacing: Theme.controlSpacing

            Loader {
                active: root.item.recentlyAccessed
                visible: active
                sourceComponent: Label {
                    objectName: root.item.name + "_Recent"
                    //: Spoken name of the mark of a recent use, drawn as an arrow
                    //% "Used recently"
                    Accessible.name: qsTrId("Recent")
                    text: "\u27A4"
                    color: Theme.textTertiary
                }
            }
            Loader {
                active: root.item.missing
                visible: active
                sourceComponent: WarningMark {
                    objectName: root.item.name + "_Missing"
                    //: Spoken name of the mark of an app that is no longer on the disk, drawn as a warning sign
                    //% "Missing"
                    Accessible.name: qsTrId("Missing")
                }
            }
            FormSwitch {
                objectName: root.item.name + "_Toggle"
                Accessible.name: root.spokenName
                enabled: !root.item.controlLocked
                checked: root.item.enabled
                onToggled: {
                    root.item.enabled = checked
                    // A refused change leaves the stored value, which the switch shows again.
                    checked = Qt.binding(() => root.item.enabled)
                }
            }
        }
    }

    Component {
        id: picker

        FormComboBox {
            id: combo
            objectName: root.item.name + "_Picker"
            Accessible.name: root.spokenName
            enabled: !root.item.controlLocked
            // In this order: ask, allow, deny. `value` is the raw value of the privacy state.
            model: [
                //: Picker label for ask user
                //% "Ask"
                { value: 2, key: QT_TRID_NOOP("Ask"), comment: "Picker label for ask user" },
                //: Picker label for allowed
                //% "Allow"
                { value: 1, key: QT_TRID_NOOP("Allow"), comment: "Picker label for allowed" },
                //: Picker label for denied
                //% "Deny"
                { value: 0, key: QT_TRID_NOOP("Deny"), comment: "Picker label for denied" }
            ]
            // The chosen option's key is the picker's current text, the same in every language.
            textRole: "key"
            currentIndex: indexOf(root.item.privacyState)
            displayText: currentIndex >= 0 ? qsTrId(model[currentIndex].key) : ""
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                width: combo.width
                highlighted: combo.highlightedIndex === index
                contentItem: LocalizedText {
                    key: modelData.key
                    comment: modelData.comment
                }
            }
            onActivated: (index) => {
                root.item.privacyState = model[index].value
                currentIndex = Qt.binding(() => indexOf(root.item.privacyState))
            }

            function indexOf(value) {
                for (let i = 0; i < model.length; ++i) {
                    if (model[i].value === value)
                        return i
                }
                return -1
            }
        }
    }

    Loader {
        active: root.item.hasDetailsView
        sourceComponent: Sheet {
            id: detailsSheet
            objectName: root.item.name + "_DetailsSheet"
            // A details view draws its title itself, and names it.
            heading: contentItem.item ? contentItem.item.title ?? "" : ""
            parent: Overlay.overlay
            // The sheet takes the keys (Return for its default button) once it shows.
            focus: true
            // Closes only when the row's details view goes away, or its page does.
            closePolicy: Popup.NoAutoClose
            Presentation.presented: true
            Presentation.onDismissed: root.item.dismissDetails()
            contentItem: Loader {
                focus: true
                Component.onCompleted: setSource(root.item.detailsViewSource, { model: root.item.detailsViewModel })
            }
            // Escape closes it as its Done does.
            Shortcut {
                sequence: "Escape"
                enabled: detailsSheet.opened
                onActivated: root.item.dismissDetails()
            }
        }
    }
}
