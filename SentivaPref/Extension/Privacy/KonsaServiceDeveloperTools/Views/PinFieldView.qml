import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The six-digit code field: digits only, shown as digits, one cell per digit at a fixed size.
// When the sixth digit is typed it tells its delegate (pinFieldViewTextDidComplete). Drawn in the
// colours of the surrounding palette; enabled as its parent is. Its accessible name (the words
// that ask for the code) is given where it is used.
TextField {
    id: field

    // The mediator of the running pairing, or null.
    property PairingMediator delegate: null
    readonly property int pinLength: 6

    objectName: "PinField"
    // The six-digit size, whatever the layout offers.
    implicitWidth: cellWidth * pinLength + leftPadding + rightPadding
    width: implicitWidth
    Layout.minimumWidth: implicitWidth
    Layout.maximumWidth: implicitWidth
    readonly property real cellWidth: fontMetrics.advanceWidth("0") + Theme.codeLetterSpacing
    font.family: "monospace"
    font.pixelSize: Theme.codeFontSize
    font.letterSpacing: Theme.codeLetterSpacing
    horizontalAlignment: TextInput.AlignHCenter
    echoMode: TextInput.Normal
    maximumLength: pinLength
    inputMethodHints: Qt.ImhDigitsOnly
    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
    color: palette.text
    background: Rectangle {
        radius: Theme.buttonRadius
        color: field.palette.base
        border.color: field.activeFocus ? field.palette.highlight : field.palette.mid
    }

    FontMetrics {
        id: fontMetrics
        font: field.font
    }

    onTextEdited: {
        if (text.length === pinLength && delegate)
            delegate.pinFieldViewTextDidComplete(field)
    }
}
