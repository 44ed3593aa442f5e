import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The "Privacy Indicators" section of the camera and microphone pages: one switch, shown only
// where the window server allows the indicator to be suppressed. The section keeps a setting
// model of its own, so each new page reads the setting afresh.
Item {
    id: root
    objectName: "PrivacyIndicatorToggle"

    // The page's service; the section does not use it.
    property QtObject model: null

    PrivacyIndicator {
        id: privacyIndicator
    }

    visible: privacyIndicator.suppressionAllowed
    implicitHeight: visible ? card.implicitHeight : 0

    Rectangle {
        id: card
        width: parent.width
        implicitHeight: row.implicitHeight + 20
        color: palette.base
        radius: 8

        RowLayout {
            id: row
            x: 12
            y: 10
            width: parent.width - 24
            spacing: 12

            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true

                Label {
                    objectName: "privacyIndicatorTitle"
                    //: Toggle title.
                    //% "Privacy Indicators"
                    text: qsTrId("Privacy Indicators")
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "privacyIndicatorSubtitle"
                    //: Toggle subtitle.
                    //% "Show privacy indicators for camera and microphone on external displays that are in full screen."
                    text: qsTrId("Show privacy indicators for camera and microphone on external displays that are in full screen.")
                    color: palette.placeholderText
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Switch {
                objectName: "Privacy Indicators_Toggle"
                Accessible.name: qsTrId("Privacy Indicators")
                padding: 0
                checked: privacyIndicator.state
                Layout.alignment: Qt.AlignVCenter
                onToggled: {
                    privacyIndicator.changeState(checked)
                    // The switch follows the setting again, which puts it back when the change is refused.
                    checked = Qt.binding(() => privacyIndicator.state)
                }
            }
        }
    }
}
