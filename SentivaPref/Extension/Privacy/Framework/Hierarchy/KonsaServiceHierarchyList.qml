import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// A consent tree as a list: one disclosure group per app with its consent rows, single
// selection by row id, and, when asked for, an accessory bar with a Remove button. Only the
// visible rows exist as items: the tree is flattened into a list model.
ColumnLayout {
    id: root
    objectName: "KonsaServiceHierarchyList"

    required property QtObject service  // a KonsaServiceWithHierarchy
    property bool wantsAccessoryBar: false
    property string selection: ""
    // The summary shown above the list.
    property Component summary
    readonly property alias rows: rowsModel
    readonly property color secondaryText: Theme.textSecondary

    spacing: Theme.contentSpacing

    // The keys on a row of the tree, which Tab reaches as it does the row's controls: those of any
    // list of selectable rows (ListRowKeys), and Right opens an app's group and Left closes it.
    function rowKey(row, event) {
        if (event.key === Qt.Key_Right || event.key === Qt.Key_Left) {
            if (row.hasChildren && row.expanded !== (event.key === Qt.Key_Right))
                rowsModel.toggleExpanded(row.index)
        } else {
            rowKeys.handle(row.index, event)
        }
    }

    ListRowKeys {
        id: rowKeys
        view: list
        // Whether a row can be chosen is the row's own to say: the rows passed are made as the
        // focus goes by them.
        selectable: (index) => {
            list.positionViewAtIndex(index, ListView.Contain)
            const row = list.itemAtIndex(index)
            return row !== null && row.selectable
        }
        select: (index, modifiers) => rowsModel.select(index)
    }

    KonsaServiceHierarchyListModel {
        id: rowsModel
        service: root.service
        selection: root.selection
        onSelectionChanged: root.selection = selection
    }

    Loader {
        Layout.fillWidth: true
        sourceComponent: root.summary
        visible: root.summary !== null
    }

    Card {
        id: card
        objectName: "treeList"
        // As tall as its rows, the bar and the card's edges, up to the space there is; it ends
        // under its last row however few there are. Without rows it has the room of its
        // placeholder.
        readonly property real rowsHeight: list.contentHeight + (root.wantsAccessoryBar ? bar.height : 0) + 2 * Theme.hairline
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: rowsModel.count === 0 ? Theme.treeMinimumHeight : Math.min(Theme.treeMinimumHeight, rowsHeight)
        Layout.maximumHeight: rowsModel.count === 0 ? Theme.treeMinimumHeight : rowsHeight
        clip: true

        ListView {
            id: list
            objectName: "treeRows"
            anchors.fill: parent
            anchors.margins: 1
            anchors.bottomMargin: (root.wantsAccessoryBar ? bar.height : 0) + 1
            clip: true
            model: rowsModel
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            // Tab follows the rows as drawn, an opened app's rows under it, and brings the
            // focused one into sight.
            FocusInView {
                flickable: list
            }

            delegate: DisclosureRow {
                id: rowBox
                required property int index
                required property QtObject row
                required property int depth
                required expanded  // the row's own, which a screen reader reads
                required property bool hasChildren
                required property bool selectable
                required property bool selected
                required property QtObject owner  // the app row whose group it stands in
                readonly property string label: row && row.application ? row.application.name : ""
                width: list.width
                implicitHeight: rowView.implicitHeight
                // One Tab stop for an app: its row, which Right and Left open and close; a
                // screen reader hears whether it is open.
                activeFocusOnTab: selectable
                expandable: hasChildren
                Accessible.role: Accessible.TreeItem
                Accessible.name: rowView.spokenTitle
                Accessible.selectable: selectable
                Accessible.selected: selected
                // The app row's own keys first (its context menu).
                Keys.forwardTo: [rowView]
                Keys.onPressed: (event) => {
                    if (rowBox.activeFocus)
                        root.rowKey(rowBox, event)
                    else
                        event.accepted = false
                }

                Rectangle {
                    anchors.fill: parent
                    color: rowBox.selected ? Theme.rowSelected : "transparent"
                }
                RowSeparator {  // above each app after the first
                    visible: rowBox.depth === 0 && rowBox.index > 0
                }

                // Behind the row's controls: a click on the row itself selects it.
                MouseArea {
                    anchors.fill: parent
                    enabled: rowBox.selectable
                    onClicked: rowsModel.select(rowBox.index)
                    onDoubleClicked: rowsModel.toggleExpanded(rowBox.index)
                }

                ToolButton {
                    id: disclosure
                    objectName: rowBox.label + "_Disclosure"
                    // The pointer's: a screen reader opens and closes the row itself, which says
                    // whether it is open.
                    Accessible.ignored: true
                    visible: rowBox.depth === 0
                    enabled: rowBox.hasChildren
                    // The pointer's way to open the row; the keys' is the row's Right and Left.
                    focusPolicy: Qt.NoFocus
                    x: Theme.disclosureInset
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: Theme.disclosureSize
                    implicitHeight: Theme.disclosureSize
                    flat: true
                    contentItem: Label {
                        Accessible.ignored: true
                        text: "\u203A"  // a chevron, turned down while open
                        font.pixelSize: Theme.disclosureFontSize
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.textSecondary
                        opacity: disclosure.enabled ? 0.8 : 0.3
                        rotation: rowBox.expanded ? 90 : 0
                    }
                    onClicked: rowsModel.toggleExpanded(rowBox.index)
                }

                RowDescriptionView {
                    id: rowView
                    row: rowBox.row
                    owner: rowBox.owner
                    x: rowBox.depth === 0 ? Theme.treeTopRowIndent : Theme.treeChildRowIndent
                    width: parent.width - x - Theme.treeRowEndInset
                }
                FocusRing {
                    inset: true
                    shown: rowBox.activeFocus
                }
            }
        }

        // Busy until the tree is built, which may be well after the records came.
        BusyIndicator {
            objectName: "loadingIndicator"
            visible: rowsModel.count === 0 && !root.service.appListIsReady
            running: visible
            width: Theme.busyIndicatorSize
            height: Theme.busyIndicatorSize
            anchors.centerIn: list
        }
        Label {
            objectName: "noItems"
            visible: rowsModel.count === 0 && root.service.appListIsReady
            anchors.centerIn: list
            width: list.width - 2 * Theme.listTextInset
            horizontalAlignment: Text.AlignHCenter
            color: root.secondaryText
            //: No app listed
            //% "No Items"
            text: qsTrId("No Items")
            textFormat: Text.PlainText
        }

        // The accessory bar.
        AccessoryBar {
            id: bar
            visible: root.wantsAccessoryBar
            listView: list
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 1
            addVisible: false
            removeName: "removeButton"
            //% "Remove"
            removeLabel: qsTrId("Remove")
            removeEnabled: !rowsModel.removeDisabled
            onRemoveClicked: rowsModel.removeSelected()
        }
    }

    Item {
        Layout.fillHeight: true
    }
}
