import QtQuick
import QtQuick.Controls
import Sentiva

// The bar's back button, made once a page is pushed over the list.
ToolButton {
    objectName: "BackButton"
    //: Spoken name of the bar's back button, drawn as a chevron
    //% "Back"
    Accessible.name: qsTrId("Back")
    text: "\u2039"
    font.pixelSize: Theme.backButtonFontSize
}
