import QtQuick
import QtQuick.Controls
import Sentiva

// The bar's back button, made once a page is pushed over the list.
ToolButton {
    objectName: "BackButton"
    Accessible.name: objectName
    text: "\u2039"
    font.pixelSize: Theme.backButtonFontSize
}
