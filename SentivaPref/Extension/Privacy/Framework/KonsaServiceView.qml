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

    implicitWidth: Theme.viewImplicitWidth
    // An editable list is as tall as its content where another page embeds it; a page of its own
    // fills the window whatever this says.
    implicitHeight: layoutState === "editable" ? content.implicitHeight : Theme.viewImplicitHeight

    Component.onCompleted: konsa.loadAppListIfNotLoaded()

    PendingLoad {
        what: root.konsa.name + " page"
        active: root.layoutState === "loading"
    }

    Rectangle {  // the settings window's page background; an embedded section draws none
        anchors.fill: parent
        visible: !(root.konsa.usesSectionLayout && root.layoutState === "editable")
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
        FormPage {
            id: page

            readonly property bool section: root.konsa.usesSectionLayout

            // A section stands in the column of the page that holds it; a page of its own fills
            // the window, its list taking the room the texts leave.
            embedded: section
            fillsHeight: !section
            spacing: Theme.sectionInnerSpacing

            Item {  // a section keeps the room of one spacing above its header
                visible: page.section
            }
            WarningView {
                Layout.fillWidth: true
            }
            Label {
                objectName: "sectionHeader"
                visible: page.section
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
                objectName: page.section ? "sectionSummary" : "summary"
                Layout.fillWidth: true
                text: qsTrId(root.konsa.nameLocKey + "_SUMMARY")
            }

            Card {
                id: card
                objectName: "editableList"
                Layout.fillWidth: true
                // As tall as its rows and the bar (up to 240 in a section); on a page of its own it
                // fills the page.
                readonly property real rowsHeight: Math.max(list.contentHeight, Theme.emptyListHeight) + bar.height + 2 * Theme.hairline
                Layout.fillHeight: !page.section
                Layout.preferredHeight: page.section ? Math.min(Theme.embeddedListMaximumHeight, rowsHeight) : rowsHeight
                Layout.minimumHeight: page.section ? Layout.preferredHeight : Math.min(Theme.listMinimumHeight, rowsHeight)
                clip: true

                ListView {
                    id: list
                    objectName: "appList"
                    anchors.fill: parent
                    anchors.bottomMargin: bar.height
                    clip: true
                    model: root.konsa.appListModel
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    // Tab goes through the rows as drawn and brings the focused one into sight.
                    FocusInView {
                        flickable: list
                    }

                    ListRowKeys {
                        id: rowKeys
                        view: list
                        selectable: (index) => !root.konsa.appListModel.rowAt(index).isManaged
                        select: (index, modifiers) => root.konsa.selectRow(index, modifiers)
                    }

                    delegate: CardRow {
                        id: rowBox
                        required property int index
                        required property QtObject item
                        required property bool selected
                        readonly property bool selectable: !item.isManaged
                        objectName: item.name + "_Row"
                        width: list.width
                        first: index === 0
                        color: selected ? Theme.rowSelected : Theme.cardColor
                        activeFocusOnTab: selectable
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
                            width: parent.width
                        }
                        FocusRing {
                            inset: true
                            shown: rowBox.activeFocus
                        }
                    }
                }

                BusyIndicator {
                    objectName: "loadingIndicator"
                    visible: root.appCount === 0 && !root.konsa.didLoad
                    running: visible
                    width: Theme.busyIndicatorSize
                    height: Theme.busyIndicatorSize
                    anchors.centerIn: list
                }
                SecondaryText {
                    objectName: "noItems"
                    visible: root.appCount === 0 && root.konsa.didLoad
                    anchors.centerIn: list
                    width: list.width - 2 * Theme.listTextInset
                    horizontalAlignment: Text.AlignHCenter
                    //: No app listed
                    //% "No Items"
                    text: qsTrId("No Items")
                }

                // The accessory bar.
                AccessoryBar {
                    id: bar
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    addName: "addButton"
                    //% "Add"
                    addLabel: qsTrId("ADD")
                    removeName: "removeButton"
                    //% "Remove"
                    removeLabel: qsTrId("Remove")
                    removeEnabled: root.konsa.selection.length > 0 && root.konsa.canRemoveSelection
                    onAddClicked: root.konsa.add()
                    onRemoveClicked: root.konsa.remove()
                }

                DragBorder {
                    objectName: "dragBorder"
                    anchors.fill: parent
                    visible: root.konsa.showDragOutline
                    color: Theme.accent
                    lineWidth: Theme.dropOutlineWidth
                    outlineOpacity: 0.5
                }

                // Applications dragged onto the list are added.
                DropArea {
                    anchors.fill: parent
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

            TrailingView {
                Layout.fillWidth: true
            }
            Item {  // and below its list
                visible: page.section
            }

            OpenPanel {
                presenter: root.konsa.openPanel
            }
        }
    }
}
