import QtQuick
import QtQuick.Controls
import Sentiva

// One person-list page: a row for each entry of the list model, by position, with multiple
// selection; under them, when there is a sub-list with entries, the row that leads to it; under
// the list, the bar with "Add" and "Remove". Decisions live in the rows model.
Item {
    id: root
    objectName: "SettingsPersonList"

    required property SettingsPersonListService service
    required property SettingsPersonListViewModel viewModel
    property SettingsPersonListViewModel subViewModel: null
    // The sub-list row was chosen; the page's owner shows the sub-list.
    signal subListRequested()

    readonly property SettingsPersonListModel rows: rowsModel

    implicitWidth: 560
    implicitHeight: 480

    SettingsPersonListModel {
        id: rowsModel
        viewModel: root.viewModel
        service: root.service
    }

    Rectangle {
        anchors.fill: parent
        color: palette.window
    }

    Rectangle {
        id: card
        objectName: "personList"
        anchors.fill: parent
        anchors.margins: 20
        color: palette.base
        radius: 8
        border.color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.5)
        clip: true

        ListView {
            id: list
            objectName: "personListRows"
            anchors.fill: parent
            anchors.margins: 1
            anchors.bottomMargin: bar.height + 1
            clip: true
            model: rowsModel
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: entryRow
                required property int index
                required property string title
                required property string identifier
                required property bool hasContact
                required property string monogram
                required property bool selected
                // What the item tree shows of the row.
                readonly property string text: title
                readonly property bool checked: selected

                objectName: identifier
                Accessible.role: Accessible.ListItem
                Accessible.name: identifier
                width: list.width
                implicitHeight: rowContent.implicitHeight
                color: selected ? Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.28)
                                : (index % 2 === 1 ? Qt.rgba(palette.alternateBase.r, palette.alternateBase.g,
                                                             palette.alternateBase.b, 0.6) : "transparent")

                SettingsRow {
                    id: rowContent
                    x: 12
                    width: parent.width - 24
                    title: entryRow.title
                    ContactAvatarView {
                        hasContact: entryRow.hasContact
                        monogram: entryRow.monogram
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: (mouse) => rowsModel.select(entryRow.index, mouse.modifiers)
                }
            }

            footer: AbstractButton {
                id: subListRow
                objectName: "blocklist-unknown-contacts"
                Accessible.role: Accessible.Link
                Accessible.name: objectName
                readonly property bool shown: root.subViewModel !== null && root.subViewModel.entryCount > 0
                visible: shown
                width: list.width
                height: shown ? implicitHeight : 0
                text: root.viewModel.subEntryText
                hoverEnabled: true
                background: Rectangle {
                    color: subListRow.down ? Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.18)
                                           : "transparent"
                }
                contentItem: Item {
                    implicitHeight: subListLabel.implicitHeight
                    SettingsRow {
                        id: subListLabel
                        x: 12
                        width: parent.width - 40
                        title: subListRow.text
                        ContactAvatarView {}
                    }
                    Label {
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u203A"
                        font.pixelSize: 18
                        color: palette.placeholderText
                    }
                }
                onClicked: root.subListRequested()
            }
        }

        // The accessory bar.
        Rectangle {
            id: bar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 1
            height: 30
            color: "transparent"
            Rectangle {
                width: parent.width
                height: 1
                color: palette.mid
                opacity: 0.4
            }
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                ToolButton {
                    objectName: "blocklist-add-button"
                    //% "Add"
                    readonly property string label: qsTrId("Add")
                    Accessible.name: label
                    text: "+"
                    font.pixelSize: 16
                    implicitWidth: 28
                    implicitHeight: 24
                    ToolTip.visible: hovered
                    ToolTip.text: label
                    onClicked: rowsModel.add()
                }
                ToolButton {
                    objectName: "blocklist-remove-button"
                    readonly property string label: qsTrId("Remove")
                    Accessible.name: label
                    text: "\u2212"
                    font.pixelSize: 16
                    implicitWidth: 28
                    implicitHeight: 24
                    ToolTip.visible: hovered
                    ToolTip.text: label
                    onClicked: rowsModel.remove()
                }
            }
        }
    }
}
