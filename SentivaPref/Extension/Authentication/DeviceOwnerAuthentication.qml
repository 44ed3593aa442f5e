import QtQuick
import Sentiva

// The device owner's authentication of the page that holds it: asks, with `reason`, the first
// time the page is shown in a window, and stays `authenticated` for the period that follows a
// success (see DeviceOwnerAuthenticationWindow). One per page: a page made anew asks anew.
Item {
    id: root

    property alias reason: authentication.reason
    readonly property bool authenticated: authentication.authenticated
    readonly property alias authentication: authentication

    DeviceOwnerAuthenticationWindow {
        id: authentication
    }

    function appearIfShown() {
        if (root.visible && root.Window.window)
            authentication.appear()
    }
    Component.onCompleted: Qt.callLater(appearIfShown)
    onVisibleChanged: appearIfShown()
    Window.onWindowChanged: Qt.callLater(appearIfShown)
}
