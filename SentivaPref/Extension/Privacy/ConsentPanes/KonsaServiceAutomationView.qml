import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The automation page: nothing until the tree is ready; then the empty text, or the summary and
// one group per controlling app with a switch per app it may control. `model` is the service.
Item {
    id: root
    objectName: "KonsaServiceAutomationView"

    required property QtObject model
    readonly property QtObject service: model
    readonly property string layoutState: !service.appListIsReady ? "loading"
                                          : service.content.length === 0 ? "empty" : "tree"

    implicitWidth: Theme.viewImplicitWidth
    implicitHeight: Theme.viewImplicitHeight

    Component.onCompleted: service.loadAppListIfNotLoaded()

    PendingLoad {
        what: root.service.name + " page"
        active: root.layoutState === "loading"
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.pageBackground
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.layoutState === "empty" ? emptyState
                         : root.layoutState === "tree" ? tree : null
    }

    Component {
        id: emptyState
        Item {
            Label {
                objectName: "emptyAppList"
                anchors.centerIn: parent
                width: Math.min(Theme.emptyTextMaximumWidth, parent.width - 2 * Theme.emptyTextInset)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.textSecondary
                text: qsTrId(root.service.nameLocKey + "_EMPTY_APP_LIST")
                textFormat: Text.PlainText
            }
        }
    }

    Component {
        id: tree
        Item {
            KonsaServiceHierarchyList {
                anchors.fill: parent
                anchors.leftMargin: Theme.sideMargin(parent.width)
                anchors.rightMargin: Theme.sideMargin(parent.width)
                anchors.topMargin: Theme.pageTopMargin
                anchors.bottomMargin: Theme.pageBottomMargin
                service: root.service
                wantsAccessoryBar: false
                summary: Component {
                    PageSummary {
                        objectName: "summary"
                        text: qsTrId("AUTOMATION_SUMMARY")
                    }
                }
            }
        }
    }
}
