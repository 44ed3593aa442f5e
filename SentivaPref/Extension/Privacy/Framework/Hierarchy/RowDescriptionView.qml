import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// One row of a consent tree: an app row as the app's row view; a consent row as its name with a
// small switch, or as plain text when the consent is locked. A row inside an app's group is heard
// with the app's name after its own, and so is its switch.
Item {
    id: root

    required property QtObject row  // a RowDescription
    property QtObject owner: null   // the app row (a RowDescription) whose group it stands in
    readonly property QtObject entry: row ? row.service : null
    // The words the row shows: the app's name or the consent's.
    readonly property string title: !row ? "" : row.application ? row.application.name : entry ? qsTrId(entry.name) : ""
    readonly property string ownerName: owner && owner.application ? owner.application.name : ""
    // What names it aloud: its title, and in an app's group the app's name.
    readonly property string spokenTitle: ownerName === "" ? title
                                          //: Spoken name of a row inside an app's group of a tree (and of its switch): the row's title, then the app's name
                                          //% "%1, %2"
                                          : qsTrId("TREE_ROW_IN_GROUP").arg(title).arg(ownerName)
    readonly property color secondaryText: Theme.textSecondary

    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight
    // Keys the tree's row hands on: an app row's go to the app's row view (its context menu).
    Keys.forwardTo: loader.item ? [loader.item] : []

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
            implicitHeight: appView.implicitHeight + 2 * Theme.treeRowVerticalPadding
            Keys.forwardTo: [appView]
            ApplicationItemView {
                id: appView
                item: root.row.application
                readOnlyStop: false  // the tree's row is the stop
                spokenName: root.spokenTitle
                y: Theme.treeRowVerticalPadding
                width: parent.width
            }
        }
    }

    Component {
        id: lockedRow
        Item {
            implicitWidth: lockedName.implicitWidth + 2 * Theme.treeRowHorizontalPadding
            implicitHeight: lockedName.implicitHeight + 2 * Theme.treeRowVerticalPadding
            Label {
                id: lockedName
                objectName: root.entry.name + "_Title"
                x: Theme.treeRowHorizontalPadding
                y: Theme.treeRowVerticalPadding
                width: parent.width - 2 * Theme.treeRowHorizontalPadding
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
            implicitWidth: layout.implicitWidth + 2 * Theme.treeRowHorizontalPadding
            implicitHeight: Math.max(Theme.treeRowMinimumHeight, layout.implicitHeight + 2 * Theme.treeRowVerticalPadding)
            RowLayout {
                id: layout
                x: Theme.treeRowHorizontalPadding
                width: parent.width - 2 * Theme.treeRowHorizontalPadding
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.itemSpacing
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
                        showsMark: false  // a row's notice: the words alone
                        Layout.fillWidth: true
                    }
                }
                FormSwitch {
                    id: toggle
                    objectName: root.entry.name + "_Toggle"
                    Accessible.name: root.spokenTitle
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
