import QtQuick
import QtQuick.Controls

// The notice under a setting that a configuration profile forces.
Label {
    //: Shown under a setting forced by a configuration profile
    //% " This setting has been configured by a profile."
    text: qsTrId("MANAGED_BY_PROFILE_NOTICE")
    textFormat: Text.PlainText
    font.pixelSize: 11
    color: palette.placeholderText
    wrapMode: Text.Wrap
}
