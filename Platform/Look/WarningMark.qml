import QtQuick
import QtQuick.Controls
import Dovra.Look

// The warning mark: a triangle in the warning colour, beside a text or above an alert's message.
Label {
    text: "\u26A0"
    textFormat: Text.PlainText
    color: Theme.warning
    font.pixelSize: Theme.bodyFontSize
}
