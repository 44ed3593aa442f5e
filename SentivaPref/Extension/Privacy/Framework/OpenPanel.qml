import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The open panel for choosing applications, shown for the OpenPanelPresenter while this view is
// the most recently attached one: what the apps folder holds, several items may be
// chosen (control and shift extend the choice).
// By the keys as by the pointer: the list has the focus once the panel is open, Up and Down go
// from app to app and choose it, Home and End to the first and the last, Page Up and Page Down
// by a panel's worth, typing an app's name to that app (Shift extends the choice, Ctrl moves
// without choosing), Space chooses the focused app (Ctrl adds it or takes it out), Return opens
// what is chosen.
Item {
    id: root

    required property QtObject presenter
    property int token: 0
    readonly property bool shown: presenter.presenting && presenter.activeView === token

    Component.onCompleted: token = presenter.attachView()
    Component.onDestruction: presenter.detachView(token)


    Sheet {
        id: dialog
        objectName: "openPanel"
        parent: Overlay.overlay
        height: Math.min(parent ? parent.height - 2 * Theme.pageMargin : Theme.openPanelMaximumHeight, Theme.openPanelMaximumHeight)
        closePolicy: Popup.CloseOnEscape
        title: root.presenter.directory.split("/").filter(part => part.length > 0).pop() || "/"
        footer: AlertButtons {
            TextButton {
                objectName: "openPanelCancel"
                //% "Cancel"
                text: qsTrId("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            TextButton {
                objectName: "openPanelOpen"
                //: Button of the panel that chooses apps: adds the apps chosen in its list
                //% "Open"
                text: qsTrId("Open")
                highlighted: true
                enabled: list.chosen.length > 0
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }

        // Taken away with its page, the panel is cancelled.
        Presentation.presented: root.shown
        Presentation.onDismissed: if (root.shown) root.presenter.cancel()
        onAboutToShow: {
            list.chosen = []
            list.anchor = -1
        }
        onOpened: takeFocus()

        onAccepted: {
            const paths = list.chosen.map(index => root.presenter.entries[index].path)
            root.presenter.choose(paths)
        }
        onRejected: root.presenter.cancel()

        // Puts the focus on the list's first app, unless the user has put it on one of the
        // panel's controls already (the entries may come after the panel, and again while it
        // stands; till they come, the panel's first control has it).
        function takeFocus() {
            if (!dialog.opened || list.count === 0)
                return
            const panel = dialog.contentItem.parent  // the popup's own item
            const focused = list.Window.activeFocusItem
            let inPanel = false
            for (let item = focused ? focused.parent : null; item && !inPanel; item = item.parent)
                inPanel = item === panel
            if (inPanel && focused !== list && focused !== dialog.openingFocus)
                return
            list.positionViewAtBeginning()
            const first = list.itemAtIndex(0)
            if (first)
                first.forceActiveFocus(Qt.OtherFocusReason)
        }

        contentItem: Card {

            ListView {
                id: list
                objectName: "openPanelEntries"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: root.presenter.entries
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                onModelChanged: Qt.callLater(dialog.takeFocus)
                onCountChanged: Qt.callLater(dialog.takeFocus)
                // Tab goes through the apps as drawn and brings the focused one into sight.
                FocusInView {
                    flickable: list
                }

                property var chosen: []
                property int anchor: -1

                function choose(index, modifiers) {
                    if ((modifiers & Qt.ControlModifier) && root.presenter.allowsMultipleSelection) {
                        const at = chosen.indexOf(index)
                        chosen = at >= 0 ? chosen.filter(i => i !== index) : chosen.concat([index])
                        anchor = index
                    } else if ((modifiers & Qt.ShiftModifier) && root.presenter.allowsMultipleSelection && anchor >= 0) {
                        const range = []
                        for (let i = Math.min(anchor, index); i <= Math.max(anchor, index); ++i)
                            range.push(i)
                        chosen = range
                    } else {
                        chosen = [index]
                        anchor = index
                    }
                }

                ListRowKeys {
                    id: rowKeys
                    view: list
                    select: (index, modifiers) => list.choose(index, modifiers)
                    textOf: (index) => root.presenter.entries[index].name
                }

                delegate: Rectangle {
                    id: entry
                    required property int index
                    required property var modelData
                    readonly property bool chosen: list.chosen.indexOf(index) >= 0
                    objectName: modelData.name + "_Entry"
                    width: list.width
                    height: Theme.openPanelRowHeight
                    color: chosen ? Theme.rowSelected : "transparent"
                    activeFocusOnTab: true
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.name
                    Accessible.selectable: true
                    Accessible.selected: chosen
                    Keys.onPressed: (event) => {
                        if (entry.activeFocus)
                            rowKeys.handle(entry.index, event)
                        else
                            event.accepted = false
                    }

                    RowSeparator {
                        visible: entry.index > 0
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: Theme.itemSpacing
                        anchors.rightMargin: Theme.itemSpacing
                        spacing: Theme.itemSpacing
                        AsyncIcon {
                            source: entry.modelData.icon
                            sourceSize: Qt.size(Theme.rowIconSize, Theme.rowIconSize)
                            Layout.preferredWidth: Theme.rowIconSize
                            Layout.preferredHeight: Theme.rowIconSize
                        }
                        Label {
                            text: entry.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: (mouse) => list.choose(entry.index, mouse.modifiers)
                        onDoubleClicked: {
                            list.chosen = [entry.index]
                            dialog.accept()
                        }
                    }
                    FocusRing {
                        inset: true
                        shown: entry.activeFocus
                    }
                }
            }

            BusyIndicator {
                anchors.centerIn: parent
                visible: root.presenter.loadingEntries
                running: visible
            }
        }
    }
}
