import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The open panel for choosing applications, shown for the OpenPanelPresenter while this view is
// the most recently attached one: what the apps folder holds, several items may be
// chosen (control and shift extend the choice).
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
        standardButtons: Dialog.Open | Dialog.Cancel
        // The pane's order: Cancel, then Open.
        footer: AlertButtons {}

        // Taken away with its page, the panel is cancelled.
        Presentation.presented: root.shown
        Presentation.onDismissed: if (root.shown) root.presenter.cancel()
        onAboutToShow: {
            list.chosen = []
            list.anchor = -1
        }

        onAccepted: {
            const paths = list.chosen.map(index => root.presenter.entries[index].path)
            root.presenter.choose(paths)
        }
        onRejected: root.presenter.cancel()
        onOpened: {
            const open = standardButton(Dialog.Open)
            if (open)
                open.enabled = Qt.binding(() => list.chosen.length > 0)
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

                delegate: Rectangle {
                    id: entry
                    required property int index
                    required property var modelData
                    objectName: modelData.name + "_Entry"
                    width: list.width
                    height: Theme.openPanelRowHeight
                    color: list.chosen.indexOf(index) >= 0
                           ? Theme.rowSelected : "transparent"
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
