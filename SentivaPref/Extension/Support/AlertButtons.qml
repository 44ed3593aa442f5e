import QtQuick
import QtQuick.Controls
import Sentiva

// The buttons of an alert or a sheet, in the order the pane keeps everywhere: a cancel button to
// the left of the button it declines, the default button last, on the right; each button as wide
// as its title needs.
DialogButtonBox {
    buttonLayout: DialogButtonBox.MacLayout
    alignment: Qt.AlignRight
    spacing: 8
    leftPadding: Theme.dialogPadding
    rightPadding: Theme.dialogPadding
    topPadding: Theme.dialogPadding / 2
    bottomPadding: Theme.dialogPadding
    background: Item {}
}
