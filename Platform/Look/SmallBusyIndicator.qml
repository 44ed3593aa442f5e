import QtQuick
import QtQuick.Controls
import Dovra.Look

// A spinner in a row or beside a header, where a control will stand once something has loaded:
// the spinner itself fills its small square (the style's padding would leave a speck of it).
BusyIndicator {
    padding: 0
    implicitWidth: Theme.smallBusyIndicatorSize
    implicitHeight: Theme.smallBusyIndicatorSize
}
