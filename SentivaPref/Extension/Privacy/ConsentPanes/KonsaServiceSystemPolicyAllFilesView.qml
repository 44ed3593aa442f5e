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

    FormPage {
        anchors.fill: parent
        fillsHeight: true
        KonsaServiceHierarchyList {
            Layout.fillWidth: true
            Layout.fillHeight: true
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
}
