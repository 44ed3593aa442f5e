import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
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

    implicitWidth: Theme.viewImplicitWidth
    implicitHeight: Theme.viewImplicitHeight

    SettingsPersonListModel {
        id: rowsModel
        viewModel: root.viewModel
        service: root.service
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.pageBackground
    }

    // One card of rows as tall as the rows, closed by the bar; the page scrolls as a whole.
    PageList {
        id: list
        objectName: "personListRows"
        anchors.fill: parent
        model: rowsModel

        ListRowKeys {
            id: rowKeys
            view: list
            select: (index, modifiers) => rowsModel.select(index, modifiers)
        }

        delegate: CardRow {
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
            Accessible.name: title
            width: list.rowWidth
            first: index === 0
            verticalPadding: 0
            color: selected ? Theme.rowSelected : Theme.cardColor

            SettingsRow {
                id: rowContent
                // At the card's row padding, in line with the unknown callers' row below.
                x: Theme.rowHorizontalPadding - parent.x
                width: entryRow.width - 2 * Theme.rowHorizontalPadding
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
            activeFocusOnTab: true
            Keys.onPressed: (event) => {
                if (entryRow.activeFocus)
                    rowKeys.handle(entryRow.index, event)
                else
                    event.accepted = false
            }
            FocusRing {
                inset: true
                shown: entryRow.activeFocus
            }
        }

        footer: ColumnLayout {
            width: list.rowWidth
            spacing: 0

            // The row that leads to the sub-list, the card's last row, under a separator as
            // every row after the first.
            CardRow {
                id: subListCard
                readonly property bool shown: root.subViewModel !== null && root.subViewModel.entryCount > 0
                visible: shown
                first: list.count === 0
                verticalPadding: 0
                Layout.fillWidth: true

                AbstractButton {
                    id: subListRow
                    objectName: "blocklist-unknown-contacts"
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    x: -parent.x
                    width: subListCard.width
                    text: root.viewModel.subEntryText
                    hoverEnabled: true
                    background: Rectangle {
                        color: subListRow.down ? Theme.rowPressed : "transparent"
                    }
                    contentItem: Item {
                        implicitHeight: subListLabel.implicitHeight
                        SettingsRow {
                            id: subListLabel
                            x: Theme.rowHorizontalPadding
                            width: parent.width - 2 * Theme.rowHorizontalPadding - Theme.listFooterSpace
                            title: subListRow.text
                            ContactAvatarView {}
                        }
                        Label {  // a mark for the eye: the row is heard as a button
                            anchors.right: parent.right
                            anchors.rightMargin: Theme.rowHorizontalPadding
                            anchors.verticalCenter: parent.verticalCenter
                            Accessible.ignored: true
                            text: "\u203A"
                            font.pixelSize: Theme.chevronFontSize
                            color: Theme.textTertiary
                        }
                    }
                    onClicked: root.subListRequested()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    FocusRing {
                        inset: true
                        shown: subListRow.visualFocus
                    }
                }
            }

            // The accessory bar, the card's end.
            AccessoryBar {
                closesCard: true
                listView: list
                rowsAbove: list.count > 0 || subListCard.shown
                Layout.fillWidth: true
                addName: "blocklist-add-button"
                //% "Add"
                addLabel: qsTrId("Add")
                removeName: "blocklist-remove-button"
                removeLabel: qsTrId("Remove")
                onAddClicked: rowsModel.add()
                onRemoveClicked: rowsModel.remove()
            }
        }
    }
}
