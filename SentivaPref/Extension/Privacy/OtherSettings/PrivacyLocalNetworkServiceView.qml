import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The Local Network page: the empty-list text while no app has a decision, else the summary and
// a row per app with its switch. `service` is the PrivacyLocalNetworkService.
Item {
    id: root
    objectName: "PrivacyLocalNetworkServiceView"

    required property QtObject model  // the page's object: the service
    readonly property QtObject service: model
    readonly property bool isEmpty: service.appListModel.count === 0
    readonly property color secondaryText: Theme.textSecondary

    implicitWidth: Theme.viewImplicitWidth
    implicitHeight: Theme.viewImplicitHeight

    Rectangle {  // the settings window's page background
        anchors.fill: parent
        color: Theme.pageBackground
    }

    Label {
        objectName: "LocalNetworkEmptyText"
        visible: root.isEmpty
        anchors.centerIn: parent
        width: Math.min(Theme.emptyTextMaximumWidth, root.width - 2 * Theme.emptyTextInset)
        text: qsTrId(root.service.nameLocKey + "_EMPTY_APP_LIST")
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: root.secondaryText
    }

    PageList {
        id: list
        objectName: "LocalNetworkAppList"
        visible: !root.isEmpty
        anchors.fill: parent
        model: root.service.appListModel


        header: Label {
            objectName: "LocalNetworkSummary"
            width: list.rowWidth
            leftPadding: Theme.headerInset
            rightPadding: Theme.headerInset
            bottomPadding: Theme.sectionInnerSpacing
            text: qsTrId(root.service.nameLocKey + "_SUMMARY")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: root.secondaryText
        }

        delegate: CardRow {
            id: appRow
            required property int index
            required property QtObject item
            width: list.rowWidth
            first: index === 0
            last: index === list.count - 1

            ApplicationItemView {
                item: appRow.item
                width: parent.width
            }
        }
    }
}
