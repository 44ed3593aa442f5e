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

    implicitWidth: 560
    implicitHeight: 480

    PendingLoad {
        what: root.service.name + " page"
        active: !root.service.appListIsReady
    }

    Rectangle {
        anchors.fill: parent
        color: palette.window
    }

    KonsaServiceHierarchyList {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        service: root.service
        wantsAccessoryBar: true
        summary: Component {
            Label {
                objectName: "summary"
                wrapMode: Text.Wrap
                color: palette.placeholderText
                text: qsTrId("FILE_ACCESS_COMBINED_SUMMARY")
                textFormat: Text.PlainText
            }
        }
    }
}
