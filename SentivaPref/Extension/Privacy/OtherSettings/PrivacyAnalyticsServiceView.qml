import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The analytics-and-improvements page: the diagnostics-session section above the data-sharing
// section. `service` is the PrivacyAnalyticsService.
Flickable {
    id: root

    required property QtObject service
    // Every read the page started has answered.
    readonly property bool loaded: service.pageLoaded && session.answered

    objectName: "PrivacyAnalyticsServiceView"
    contentHeight: column.implicitHeight + 40
    clip: true

    // Made anew with each build of the page, so each build asks the platform again.
    DiagnosticsSession {
        id: session
    }

    ColumnLayout {
        id: column
        width: Math.min(root.width - 40, 640)
        x: (root.width - width) / 2
        y: 20
        spacing: 16

        DiagnosticsSessionSectionView {
            session: session
            Layout.fillWidth: true
        }
        PrivacyAnalyticsSectionView {
            service: root.service
            Layout.fillWidth: true
        }
    }
}
