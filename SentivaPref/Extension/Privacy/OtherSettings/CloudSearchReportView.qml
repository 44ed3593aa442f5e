import QtQuick

// The cloud-search report's page: the platform's own search-report page, unchanged.
Item {
    id: root
    objectName: "CloudSearchReportView"

    required property QtObject model  // the page's object: a CloudSearchReportService
    readonly property QtObject service: model

    Loader {
        id: page
        anchors.fill: parent
    }

    Component.onCompleted: {
        if (root.service.pageSource.toString() !== "")
            page.setSource(root.service.pageSource, {model: root.service.pageModel})
    }
}
