import QtQuick
import QtQuick.Controls
import Sentiva

// The camera page's warning while legacy camera plug-ins may be used: with such a plug-in the
// camera privacy indicator is not shown. The triangle is drawn inline, in its own colours.
Label {
    objectName: "cameraPluginWarning"

    // The page's service; the warning does not use it.
    property QtObject model: null

    readonly property string symbol: "<img src=\"image://serviceicon/named/warning.triangle\" width=\"13\" height=\"13\">"

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    //% "%1 When using your camera with an unsupported plugin, the camera privacy indicator will not be displayed in the menu bar."
    text: escaped(qsTrId("%1 When using your camera with an unsupported plugin, the camera privacy indicator will not be displayed in the menu bar.")).arg(symbol)
    textFormat: Text.StyledText
    color: Theme.textSecondary
    font.pixelSize: Theme.captionFontSize
    wrapMode: Text.Wrap
}
