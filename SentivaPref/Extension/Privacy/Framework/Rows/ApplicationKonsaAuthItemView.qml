import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The page of a per-app authorization service: nothing until its list is ready, the empty
// text for an empty list, otherwise the summary and one row per app.
// `model` is the service: it offers appListIsReady, appListModel (the rows) and nameLocKey.
Item {
    id: root

    required property QtObject model
    readonly property QtObject service: model

    PendingLoad {
        what: root.service.name + " page"
        active: !root.service.appListIsReady
    }

    Loader {
        anchors.fill: parent
        sourceComponent: !root.service.appListIsReady ? null
                         : (root.service.appListModel.count === 0 ? emptyList : list)
    }

    Component {
        id: emptyList
        Item {
            Label {
                objectName: "emptyAppList"
                anchors.centerIn: parent
                width: Math.min(Theme.emptyTextMaximumWidth, parent.width)
                text: qsTrId(root.service.nameLocKey + "_EMPTY_APP_LIST")
                textFormat: Text.PlainText
                color: Theme.textSecondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }

    Component {
        id: list
        PageList {
            id: appList
            objectName: "appList"
            spacing: 0
            model: root.service.appListModel
            header: PageSummary {
                objectName: "summary"
                width: appList.rowWidth
                bottomPadding: Theme.sectionInnerSpacing
                text: qsTrId(root.service.nameLocKey + "_SUMMARY")
            }
            delegate: CardRow {
                id: appRow
                required property int index
                required property QtObject item
                width: appList.rowWidth
                first: index === 0
                last: index === appList.count - 1
                ApplicationItemView {
                    item: appRow.item
                    width: parent.width
                }
            }
        }
    }
}
