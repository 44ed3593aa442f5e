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

    implicitWidth: 560
    implicitHeight: 480

    Component.onCompleted: service.loadAppListIfNotLoaded()

    PendingLoad {
        what: root.service.name + " page"
        active: root.layoutState === "loading"
    }

    Rectangle {
        anchors.fill: parent
        color: palette.window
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
                width: Math.min(300, parent.width - 40)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: palette.placeholderText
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
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                anchors.topMargin: 16
                anchors.bottomMargin: 16
                service: root.service
                wantsAccessoryBar: false
                summary: Component {
                    LinkText {
                        objectName: "summary"
                        color: palette.placeholderText
                        text: qsTrId("AUTOMATION_SUMMARY")
                    }
                }
            }
        }
    }
}
