import QtQuick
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

    FormSection {
        id: card
        width: parent.width

        FormRow {
            id: indicatorRow
            width: parent.width
            showsChevron: false
            titleName: "privacyIndicatorTitle"
            subtitleName: "privacyIndicatorSubtitle"
            //: Toggle title.
            //% "Privacy Indicators"
            text: qsTrId("Privacy Indicators")
            //: Toggle subtitle.
            //% "Show privacy indicators for camera and microphone on external displays that are in full screen."
            subtitle: qsTrId("Show privacy indicators for camera and microphone on external displays that are in full screen.")
            trailing: FormSwitch {
                objectName: "Privacy Indicators_Toggle"
                Accessible.name: indicatorRow.text
                checked: privacyIndicator.state
                onToggled: {
                    privacyIndicator.changeState(checked)
                    // The switch follows the setting again, which puts it back when the change is refused.
                    checked = Qt.binding(() => privacyIndicator.state)
                }
            }
        }
    }
}
