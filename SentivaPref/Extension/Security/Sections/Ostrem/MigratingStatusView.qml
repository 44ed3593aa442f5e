import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The conversion row: what the conversion between plain and encrypted volume is doing, and its
// progress, time left or paused reason, in the section's small print. `ostrem` is the Ostrem model.
RowLayout {
    id: root

    required property QtObject ostrem
    // Whether the conversion state has anything to show.
    readonly property bool shown: row.shown

    objectName: "MigratingStatusView"
    visible: shown
    spacing: Theme.settingSpacing

    MigratingStatusViewModel {
        id: row
        ostrem: root.ostrem
    }

    Label {
        objectName: "MigratingStatusText"
        text: row.statusText
        textFormat: Text.PlainText
        font.pixelSize: Theme.calloutFontSize
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.minimumWidth: 0
    }
    ColumnLayout {
        objectName: "MigratingStatusProgress"
        spacing: Theme.textSpacing
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.minimumWidth: 0

        ProgressBar {
            objectName: "MigratingStatusBar"
            visible: row.progressCell !== MigratingStatusViewModel.Nothing
            indeterminate: row.progressCell === MigratingStatusViewModel.Indeterminate
            from: 0
            to: 100
            value: row.progressCell === MigratingStatusViewModel.Determinate ? row.progressValue : 0
            Layout.fillWidth: true
        }
        Label {
            objectName: "MigratingStatusProgressText"
            visible: row.progressCell !== MigratingStatusViewModel.Nothing
            text: row.progressText
            textFormat: Text.PlainText
            font.pixelSize: Theme.calloutFontSize
            color: Theme.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
