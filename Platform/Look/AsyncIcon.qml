import QtQuick
import Dovra.Look

// An icon drawn off the GUI thread. The pane has not loaded while it is still being drawn.
Image {
    id: icon
    asynchronous: true

    PendingLoad {
        what: "icons"
        active: icon.status === Image.Loading
    }
}
