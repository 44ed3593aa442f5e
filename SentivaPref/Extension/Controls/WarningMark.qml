import QtQuick
import Sentiva

// The warning mark: the warning triangle of the pane's icon service, in its own colours, beside a
// text (a notice, a row's mark) or above an alert's message.
Item {
    id: mark

    // The mark's side, by default that of a mark beside small print.
    property int size: Theme.noticeMarkSize

    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.fill: parent
        source: "image://serviceicon/named/warning.triangle"
        sourceSize: Qt.size(2 * mark.size, 2 * mark.size)
        fillMode: Image.PreserveAspectFit
    }
}
