import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The page of screen and system audio recording: one form holding the screen recording section
// above the system audio recording section, both always there. Each section is that service's
// own page in its section layout, with its own list, selection and buttons. `model` is the
// PrivacyRecordingService.
Item {
    id: root
    objectName: "PrivacyRecordingServiceView"

    required property QtObject model

    implicitWidth: Theme.viewImplicitWidth
    implicitHeight: Theme.viewImplicitHeight

    Rectangle {
        anchors.fill: parent
        color: Theme.pageBackground
    }

    FormPage {
        id: form
        anchors.fill: parent

        KonsaServiceView {
            objectName: "SCREEN_CAPTURE_Section"
            model: root.model.screenCaptureService
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
        }
        KonsaServiceView {
            objectName: "AUDIO_CAPTURE_Section"
            model: root.model.audioCaptureService
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
        }
    }
}
