import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The row shown while some users of this computer cannot unlock the encrypted disk, with the
// button that lets them, in the section's small print. `ostrem` is the Ostrem model.
RowLayout {
    id: root

    required property QtObject ostrem
    // Some users cannot unlock the disk.
    readonly property bool shown: ostrem.hasLockedOutUsers

    objectName: "MultiUsersWarning"
    visible: shown
    spacing: Theme.controlSpacing

    WarningMark {
        // Centred on the text's first line, however many lines the text takes.
        Layout.alignment: Qt.AlignBaseline
        baselineOffset: (firstLine.ascent - firstLine.descent + height) / 2
    }
    FontMetrics {
        id: firstLine
        font: warningText.font
    }
    Label {
        id: warningText
        objectName: "MultiUsersWarningText"
        //: Label
        //% "Some users are not able to unlock the disk."
        text: qsTrId("Some users are not able to unlock the disk.")
        textFormat: Text.PlainText
        font.pixelSize: Theme.calloutFontSize
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        Layout.alignment: Qt.AlignBaseline
        Layout.fillWidth: true
    }
    TextButton {
        objectName: "MultiUsersWarningEnableUsers"
        //: Button, allows user to unlock disk
        //% "Enable Users…"
        text: qsTrId("Enable Users…")
        enabled: !root.ostrem.enableUsersInProgress
        Layout.alignment: Qt.AlignBaseline
        onClicked: root.ostrem.promptThenAddressMultiUsers()
    }
}
