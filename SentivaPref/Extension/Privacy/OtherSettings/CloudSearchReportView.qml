import QtQuick

// The cloud-search report's page: the platform's own search-report page, unchanged.
Item {
    id: root
    objectName: "CloudSearchReportView"

    required property QtObject service  // a CloudSearchReportService

    Loader {
        id: page
        anchors.fill: parent
    }

    Component.onCompleted: {
        if (root.service.pageSource.toString() !== "")
            page.setSource(root.service.pageSource, {model: root.service.pageModel})
    }
}
