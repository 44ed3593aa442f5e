import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The page of a consent service: nothing until its list is ready; then the empty text, the
// read-only list of apps with a switch each, or, for services that add and remove apps, an
// editable list with multi-selection, add and remove buttons, that also takes dropped apps.
// `model` is the KonsaService.
Item {
    id: root
    objectName: "KonsaServiceView"

    required property QtObject model
    readonly property QtObject konsa: model
    readonly property int appCount: konsa.appListModel.count
    readonly property string layoutState: !konsa.appListIsReady ? "loading"
                                          : (appCount === 0 && !konsa.supportsAddDeleteAction) ? "empty"
                                          : konsa.supportsAddDeleteAction ? "editable" : "readOnly"
    readonly property color secondaryText: Theme.textSecondary
    // Held by another page as one of its sections (a section's layout always is): the editable
    // list is as tall as its rows and the holder scrolls.
    property bool embedded: konsa.usesSectionLayout

    implicitWidth: Theme.viewImplicitWidth
    // An embedded list is as tall as its content; a page of its own fills the window whatever
    // this says.
    implicitHeight: layoutState === "editable" && embedded ? content.implicitHeight : Theme.viewImplicitHeight

    Component.onCompleted: konsa.loadAppListIfNotLoaded()

    PendingLoad {
        what: root.konsa.name + " page"
        active: root.layoutState === "loading"
    }

    Rectangle {  // the settings window's page background; an embedded section draws none
        anchors.fill: parent
        visible: !(root.embedded && root.layoutState === "editable")
        color: Theme.pageBackground
    }

    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: root.layoutState === "empty" ? emptyState
                         : root.layoutState === "editable" ? editable
                         : root.layoutState === "readOnly" ? readOnly : null
    }

    // ---- parts ---------------------------------------------------------------------------

    component SecondaryText: Label {
        color: root.secondaryText
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    component WarningView: Loader {
        active: root.konsa.showWarning && root.konsa.warningViewSource.toString() !== ""
        visible: active
        Component.onCompleted: reload()
        onActiveChanged: reload()
        function reload() {
            if (active)
                setSource(root.konsa.warningViewSource, { model: root.konsa.warningViewModel })
        }
    }

    component TrailingView: Loader {
        active: root.konsa.trailingViewSource.toString() !== ""
        visible: active
        Component.onCompleted: {
            if (active)
                setSource(root.konsa.trailingViewSource, { model: root.konsa.trailingViewModel })
        }
    }

    // ---- states --------------------------------------------------------------------------

    Component {
        id: emptyState
        Item {
            SecondaryText {
                objectName: "emptyAppList"
                anchors.centerIn: parent
                width: Math.min(Theme.emptyTextMaximumWidth, parent.width - 2 * Theme.emptyTextInset)
                horizontalAlignment: Text.AlignHCenter
                text: qsTrId(root.konsa.nameLocKey + "_EMPTY_APP_LIST")
            }
        }
    }

    Component {
        id: readOnly
        PageList {
            id: list
            objectName: "appList"
            model: root.konsa.appListModel

            header: ColumnLayout {
                width: list.rowWidth
                spacing: Theme.contentSpacing
                WarningView {
                    Layout.fillWidth: true
                }
                PageSummary {
                    objectName: "summary"
                    Layout.fillWidth: true
                    Layout.bottomMargin: Theme.sectionInnerSpacing
                    text: qsTrId(root.konsa.nameLocKey + "_SUMMARY")
                }
            }

            delegate: CardRow {
                id: groupRow
                required property int index
                required property QtObject item
                width: list.rowWidth
                first: index === 0
                last: index === list.count - 1
                ApplicationItemView {
                    item: groupRow.item
                    width: parent.width
                }
            }

            footer: ColumnLayout {
                width: list.rowWidth
                Item {
                    implicitHeight: Theme.listFooterSpace
                }
                TrailingView {
                    Layout.fillWidth: true
                }
            }
        }
    }

    Component {
        id: editable
        // One card of rows as tall as the rows, closed by the bar that adds and removes them; on
        // a page of its own the page scrolls as a whole, its rows made as they come into sight.
        PageList {
            id: list
            objectName: "appList"

            readonly property bool section: root.konsa.usesSectionLayout

            embedded: root.embedded
            model: root.konsa.appListModel

            // Tab goes through the rows as drawn; Up, Down and Space select.
            ListRowKeys {
                id: rowKeys
                view: list
                selectable: (index) => !root.konsa.appListModel.rowAt(index).isManaged
                select: (index, modifiers) => root.konsa.selectRow(index, modifiers)
            }

            header: ColumnLayout {
                width: list.rowWidth
                spacing: Theme.sectionInnerSpacing

                Item {  // a section keeps the room of one spacing above its header
                    visible: list.section
                }
                WarningView {
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "sectionHeader"
                    visible: list.section
                    Layout.fillWidth: true
                    text: qsTrId(root.konsa.nameLocKey + "_HEADER")
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: Theme.headerFontSize
                    color: Theme.textPrimary
                    leftPadding: Theme.headerInset
                    wrapMode: Text.Wrap
                }
                PageSummary {
                    objectName: list.section ? "sectionSummary" : "summary"
                    Layout.fillWidth: true
                    text: qsTrId(root.konsa.nameLocKey + "_SUMMARY")
                }
                Item {  // and one above the card
                }
            }

            delegate: CardRow {
                id: rowBox
                required property int index
                required property QtObject item
                required property bool selected
                readonly property bool selectable: !item.isManaged
                objectName: item.name + "_Row"
                width: list.rowWidth
                first: index === 0
                color: selected ? Theme.rowSelected : Theme.cardColor
                // A row that cannot be selected is a stop all the same where the keys can change
                // nothing in it: its context menu is reached there.
                activeFocusOnTab: selectable || rowView.readOnly
                Accessible.role: Accessible.ListItem
                Accessible.name: item.name
                Accessible.selectable: selectable
                Accessible.selected: selected
                // The app row's own keys first (its context menu).
                Keys.forwardTo: [rowView]
                Keys.onPressed: (event) => {
                    if (rowBox.activeFocus)
                        rowKeys.handle(rowBox.index, event)
                    else
                        event.accepted = false
                }

                // Behind the row's controls: a click on the row itself selects it.
                MouseArea {
                    width: parent.width
                    height: rowView.implicitHeight
                    enabled: rowBox.selectable
                    onClicked: (mouse) => root.konsa.selectRow(rowBox.index, mouse.modifiers)
                }
                ApplicationItemView {
                    id: rowView
                    item: rowBox.item
                    readOnlyStop: false
                    width: parent.width
                }
                FocusRing {
                    inset: true
                    shown: rowBox.activeFocus
                }
            }

            footer: ColumnLayout {
                // The card's part under the rows: its one row while it has none, and the bar.
                readonly property real cardHeight: bar.y + bar.height

                width: list.rowWidth
                spacing: 0

                CardRow {  // the card's one row while the list has none
                    visible: list.count === 0
                    first: true
                    implicitHeight: Theme.emptyListHeight
                    Layout.fillWidth: true

                    BusyIndicator {
                        objectName: "loadingIndicator"
                        visible: !root.konsa.didLoad
                        running: visible
                        width: Theme.busyIndicatorSize
                        height: Theme.busyIndicatorSize
                        anchors.centerIn: parent
                    }
                    SecondaryText {
                        objectName: "noItems"
                        visible: root.konsa.didLoad
                        anchors.centerIn: parent
                        width: parent.width - 2 * Theme.listTextInset
                        horizontalAlignment: Text.AlignHCenter
                        //: No app listed
                        //% "No Items"
                        text: qsTrId("No Items")
                    }
                }
                AccessoryBar {
                    id: bar
                    closesCard: true
                    listView: list
                    Layout.fillWidth: true
                    addName: "addButton"
                    //% "Add"
                    addLabel: qsTrId("ADD")
                    removeName: "removeButton"
                    //% "Remove"
                    removeLabel: qsTrId("Remove")
                    // A page may hold two lists (the recording page): each bar says whose it is.
                    addSpokenName: qsTrId("%1, %2").arg(addLabel).arg(root.konsa.name)
                    removeSpokenName: qsTrId("%1, %2").arg(removeLabel).arg(root.konsa.name)
                    removeEnabled: root.konsa.selection.length > 0 && root.konsa.canRemoveSelection
                    onAddClicked: root.konsa.add()
                    onRemoveClicked: root.konsa.remove()
                }
                TrailingView {
                    Layout.fillWidth: true
                    Layout.topMargin: Theme.sectionInnerSpacing
                }
                Item {  // a section keeps the room of one spacing below its list
                    visible: list.section
                    implicitHeight: Theme.sectionInnerSpacing
                }
            }

            // Over the card, from its first row to the bar, while a file is dragged over the page.
            DragBorder {
                objectName: "dragBorder"
                parent: list.contentItem  // where the rows are: it scrolls with them
                z: 1
                width: list.rowWidth
                height: list.footerItem ? list.footerItem.y + list.footerItem.cardHeight : 0
                visible: root.konsa.showDragOutline
                color: Theme.accent
                lineWidth: Theme.dropOutlineWidth
                outlineOpacity: 0.5
            }

            OpenPanel {
                presenter: root.konsa.openPanel
            }
        }
    }

    // Applications dragged onto an editable page are added.
    DropArea {
        anchors.fill: content
        enabled: root.layoutState === "editable"
        keys: ["text/uri-list"]
        onEntered: (drag) => {
            const files = drag.urls.filter(url => url.toString().startsWith("file:"))
            if (files.length === 0) {
                drag.accepted = false
                return
            }
            root.konsa.showDragOutline = true
            drag.accept(Qt.CopyAction)
        }
        onExited: root.konsa.showDragOutline = false
        onDropped: (drop) => {
            root.konsa.showDragOutline = false
            root.konsa.dropUrls(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }
}
