import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// A notice under a setting: the warning symbol (unless `showsMark` is false), then the catalogue's
// words. By default the words say that a configuration profile forces the setting; a page gives
// its own for another notice. The catalogue writes such a text as the symbol's place ("%@" or
// "%1") or a space, then the words: the symbol stands there, the words follow it at the layout's
// spacing.
RowLayout {
    id: root

    //: MDM profile managed. Parameter is symbol image.
    //% " This setting has been configured by a profile."
    property string text: qsTrId("MANAGED_BY_PROFILE_NOTICE")
    property int fontPixelSize: Theme.captionFontSize
    // Whether the warning symbol stands before the words.
    property bool showsMark: true

    spacing: Theme.noticeMarkSpacing

    WarningMark {
        objectName: "noticeMark"
        visible: root.showsMark
        // Centred on the text's first line, however many lines the text takes.
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: Math.max(0, (firstLine.height - height) / 2)
    }
    FontMetrics {
        id: firstLine
        font: words.font
    }
    Label {
        id: words
        objectName: "managedNoticeText"
        text: root.text.replace(/^\s*(%@|%1)?\s*/, "")
        textFormat: Text.PlainText
        font.pixelSize: root.fontPixelSize
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
