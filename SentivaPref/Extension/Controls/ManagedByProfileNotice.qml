import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The notice under a setting that a configuration profile forces: its own text unless given
// one, with an optional symbol before it ("warning.triangle").
RowLayout {
    id: root

    //: Shown under a setting forced by a configuration profile
    //% " This setting has been configured by a profile."
    property string text: qsTrId("MANAGED_BY_PROFILE_NOTICE")
    // A named symbol of the pane's icons, or none.
    property string symbol: ""
    property int fontPixelSize: Theme.captionFontSize

    spacing: 4

    Image {
        visible: root.symbol.length > 0
        source: root.symbol.length > 0 ? "image://serviceicon/named/" + root.symbol : ""
        sourceSize: Qt.size(2 * Theme.noticeMarkSize, 2 * Theme.noticeMarkSize)
        Layout.preferredWidth: Theme.noticeMarkSize
        Layout.preferredHeight: Theme.noticeMarkSize
        Layout.alignment: Qt.AlignTop
    }
    Label {
        objectName: "managedNoticeText"
        // The catalogue's wording starts with a space, to follow a symbol; the layout's spacing
        // does that here.
        text: root.text.trim()
        textFormat: Text.PlainText
        font.pixelSize: root.fontPixelSize
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
