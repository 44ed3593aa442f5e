import QtQuick
import QtQuick.Controls
import Sentiva

// The camera page's warning while legacy camera plug-ins may be used: with such a plug-in the
// camera privacy indicator is not shown.
ManagedByProfileNotice {
    objectName: "cameraPluginWarning"

    // The page's service; the warning does not use it.
    property QtObject model: null

    //% "%1 When using your camera with an unsupported plugin, the camera privacy indicator will not be displayed in the menu bar."
    text: qsTrId("%1 When using your camera with an unsupported plugin, the camera privacy indicator will not be displayed in the menu bar.")
}
