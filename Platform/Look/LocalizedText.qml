import QtQuick
import QtQuick.Controls

// A text made from a localization key of the pane's catalogue. `comment` says what the text is
// for, for translators; it is not shown. The key itself needs a catalogue entry (a `//%` text
// next to a QT_TRID_NOOP of the key) where it is introduced.
Label {
    required property string key
    property string comment

    text: qsTrId(key)
    textFormat: Text.PlainText
}
