import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// An application's row in a list: the privacy row at the list's full width (a header row shows
// only its icon and name), with a context menu that shows the app in the file browser.
Item {
    id: root

    required property QtObject item  // an ApplicationItem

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
        }
    }

    Component {
        id: header
        Item {
            implicitWidth: headerLayout.implicitWidth + 12
            implicitHeight: Math.max(36, headerLayout.implicitHeight + 8)
            RowLayout {
                id: headerLayout
                anchors.fill: parent
                anchors.margins: 6
                spacing: 8
                AsyncIcon {
                    source: root.item.image
                    sourceSize: Qt.size(28, 28)
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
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
            onClosed: destroy()
            MenuItem {
                id: revealItem
                objectName: "revealInFileBrowser"
                //% "Show in Brovik"
                text: qsTrId("REVEAL_IN_BROVIK")
                contentItem: Label {  // as it stands: no mnemonic
                    text: revealItem.text
                    font: revealItem.font
                    textFormat: Text.PlainText
                    verticalAlignment: Text.AlignVCenter
                }
                onTriggered: root.item.revealInFileBrowser()
            }
        }
    }
}
