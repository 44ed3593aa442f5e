import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The files and folders page: the summary and the tree of apps with their folders, volumes,
// file-provider domains and bookmarked documents, with a Remove button. The tree comes with the
// records; the page starts no load of its own. `model` is the service.
Item {
    id: root
    objectName: "KonsaServiceSystemPolicyAllFilesView"

    required property QtObject model
    readonly property QtObject service: model

    implicitWidth: Theme.viewImplicitWidth
    implicitHeight: Theme.viewImplicitHeight

    PendingLoad {
        what: root.service.name + " page"
        active: !root.service.appListIsReady
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.pageBackground
    }

    KonsaServiceHierarchyList {
        anchors.fill: parent
        anchors.leftMargin: Theme.sideMargin(parent.width)
        anchors.rightMargin: Theme.sideMargin(parent.width)
        anchors.topMargin: Theme.pageTopMargin
        anchors.bottomMargin: Theme.pageBottomMargin
        service: root.service
        wantsAccessoryBar: true
        summary: Component {
            PageSummary {
                objectName: "summary"
                text: qsTrId("FILE_ACCESS_COMBINED_SUMMARY")
            }
        }
    }
}
