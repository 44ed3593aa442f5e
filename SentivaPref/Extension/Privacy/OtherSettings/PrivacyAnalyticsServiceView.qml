import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The analytics-and-improvements page: the diagnostics-session section above the data-sharing
// section. `service` is the PrivacyAnalyticsService.
FormPage {
    id: root

    required property QtObject model  // the page's object: the service
    readonly property QtObject service: model
    // Every read the page started has answered.
    readonly property bool loaded: service.pageLoaded && session.answered

    objectName: "PrivacyAnalyticsServiceView"

    // Made anew with each build of the page, so each build asks the platform again.
    DiagnosticsSession {
        id: session
    }

    PendingLoad {
        what: "Analytics & Improvements page"
        active: !root.loaded
    }

    DiagnosticsSessionSectionView {
        session: session
        Layout.fillWidth: true
    }
    PrivacyAnalyticsSectionView {
        service: root.service
        Layout.fillWidth: true
    }
}
