import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// One row of a consent tree: an app row as the app's row view; a consent row as its name with a
// small switch, or as plain text when the consent is locked.
Item {
    id: root

    required property QtObject row  // a RowDescription
    readonly property QtObject entry: row ? row.service : null
    readonly property color secondaryText: Theme.textSecondary

    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight

    Loader {
        id: loader
        anchors.left: parent.left
        anchors.right: parent.right
        sourceComponent: !root.row ? null
                         : root.row.application ? appRow
                         : !root.entry ? null
                         : root.entry.isLocked ? lockedRow : switchRow
    }

    Component {
        id: appRow
        Item {
            implicitWidth: appView.implicitWidth
            implicitHeight: appView.implicitHeight + 10
            ApplicationItemView {
                id: appView
                item: root.row.application
                y: 5
                width: parent.width
            }
        }
    }

    Component {
        id: lockedRow
        Item {
            implicitWidth: lockedName.implicitWidth + 18
            implicitHeight: lockedName.implicitHeight + 10
            Label {
                id: lockedName
                objectName: root.entry.name + "_Title"
                x: 9
                y: 5
                width: parent.width - 18
                text: qsTrId(root.entry.name)
                textFormat: Text.PlainText
                color: root.secondaryText
                elide: Text.ElideRight
            }
        }
    }

    Component {
        id: switchRow
        Item {
            implicitWidth: layout.implicitWidth + 18
            implicitHeight: Math.max(30, layout.implicitHeight + 10)
            RowLayout {
                id: layout
                x: 9
                width: parent.width - 18
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Label {
                        objectName: root.entry.name + "_Title"
                        Layout.fillWidth: true
                        text: qsTrId(root.entry.name)
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.bodyFontSize
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                    }
                    ManagedByProfileNotice {
                        objectName: root.entry.name + "_Managed"
                        visible: root.entry.isManaged
                        Layout.fillWidth: true
                    }
                }
                FormSwitch {
                    id: toggle
                    objectName: root.entry.name + "_Toggle"
                    Accessible.name: root.entry.name + "_Toggle"
                    checked: root.entry.shownState
                    enabled: !root.entry.switchDisabled && !root.entry.processing
                    onToggled: {
                        root.entry.state = checked
                        // Show what the entry says from here on: the request while it runs,
                        // then the stored state.
                        checked = Qt.binding(() => root.entry.shownState)
                    }
                }
            }
        }
    }
}
