import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The six-digit code field: digits only, shown as digits, one cell per digit at a fixed size.
// When the sixth digit is typed it tells its delegate (pinFieldViewTextDidComplete). Light or dark
// as the surrounding palette is; enabled as its parent is.
TextField {
    id: field

    // The mediator of the running pairing, or null.
    property PairingMediator delegate: null
    readonly property int pinLength: 6
    readonly property string appearance: palette.window.hslLightness < 0.5 ? "dark" : "light"

    objectName: "PinField"
    Accessible.name: objectName
    // The six-digit size, whatever the layout offers.
    implicitWidth: cellWidth * pinLength + leftPadding + rightPadding
    width: implicitWidth
    Layout.minimumWidth: implicitWidth
    Layout.maximumWidth: implicitWidth
    readonly property real cellWidth: fontMetrics.advanceWidth("0") + 12
    font.family: "monospace"
    font.pixelSize: 22
    font.letterSpacing: 12
    horizontalAlignment: TextInput.AlignHCenter
    echoMode: TextInput.Normal
    maximumLength: pinLength
    inputMethodHints: Qt.ImhDigitsOnly
    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
    color: appearance === "dark" ? "#f5f5f7" : Theme.textPrimary
    background: Rectangle {
        radius: Theme.buttonRadius
        color: field.appearance === "dark" ? "#2c2c2e" : Theme.cardColor
        border.color: field.activeFocus ? Theme.accent : (field.appearance === "dark" ? "#48484a" : Theme.buttonBorder)
        opacity: field.enabled ? 1.0 : 0.5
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
