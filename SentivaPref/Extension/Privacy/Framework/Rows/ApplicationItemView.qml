import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// An application's row in a list: the privacy row at the list's full width (a header row shows
// only its icon and name), with a context menu that shows the app in the file browser. The menu
// opens by the pointer's right button and by the keys: the Menu key or Shift+F10 on the row's
// control (a key it leaves comes up here), or on a list's row that forwards its keys here.
// A row the keys cannot change (its control disabled, as a profile's grant is, or none) is a Tab
// stop of its own, read only, so that the keys reach its menu all the same; in a list whose rows
// are stops themselves, the list's row is (`readOnlyStop` false).
Item {
    id: root

    required property QtObject item  // an ApplicationItem
    property bool readOnlyStop: true
    // No control of the row takes the keys.
    readonly property bool readOnly: !item.isHeader && content.item !== null && !content.item.hasEnabledControl

    objectName: activeFocusOnTab ? item.name + "_Row" : ""
    activeFocusOnTab: readOnly && readOnlyStop
    Accessible.role: Accessible.ListItem
    Accessible.name: spokenName
    Accessible.ignored: !activeFocusOnTab
    // What names the row's controls aloud: the app's name, unless the row's list says more.
    property string spokenName: item.name

    Keys.onPressed: (event) => {
        const menuKey = event.key === Qt.Key_Menu
                        || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
        if (menuKey)
            root.openContextMenuByKeys()
        else
            event.accepted = false
    }

    // Opened by the keys, the menu stands under the row's title with its first item marked, so
    // that Return or Space chooses it.
    function openContextMenuByKeys() {
        const menu = contextMenu.createObject(root)
        menu.popup(Theme.appRowPadding, root.height)
        menu.currentIndex = 0
    }

    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight

    Loader {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        sourceComponent: root.item.isHeader ? header : row
    }

    Component {
        id: row
        PrivacyItemView {
            item: root.item
            spokenName: root.spokenName
        }
    }

    Component {
        id: header
        Item {
            implicitWidth: headerLayout.implicitWidth + 2 * Theme.appRowPadding
            implicitHeight: Math.max(Theme.appRowMinimumHeight, headerLayout.implicitHeight + 2 * Theme.appRowVerticalPadding)
            RowLayout {
                id: headerLayout
                anchors.fill: parent
                anchors.margins: Theme.appRowPadding
                spacing: Theme.itemSpacing
                AsyncIcon {
                    source: root.item.image
                    objectName: "appIcon"
                    sourceSize: Qt.size(2 * Theme.rowIconSize, 2 * Theme.rowIconSize)
                    Layout.preferredWidth: Theme.rowIconSize
                    Layout.preferredHeight: Theme.rowIconSize
                }
                Label {
                    text: root.item.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
    }

    FocusRing {
        inset: true
        shown: root.activeFocus
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => {
            const menu = contextMenu.createObject(root)
            menu.popup(eventPoint.position)
        }
    }

    Component {
        id: contextMenu
        Menu {
            id: menu
            onClosed: destroy()
            // Closed, by a choice or by Escape, the focus is back where the menu was opened.
            readonly property PopupFocus openerFocus: PopupFocus {
                popup: menu
            }
            MenuItem {
                id: revealItem
                objectName: "revealInFileBrowser"
                //% "Show in Brovik"
                text: qsTrId("REVEAL_IN_BROVIK")
                contentItem: Label {  // as it stands: no mnemonic
                    text: revealItem.text
                    font: revealItem.font
                    // Light on the marked item's accent face.
                    color: revealItem.highlighted ? revealItem.palette.highlightedText : revealItem.palette.windowText
                    textFormat: Text.PlainText
                    verticalAlignment: Text.AlignVCenter
                }
                onTriggered: root.item.revealInFileBrowser()
            }
        }
    }
}
