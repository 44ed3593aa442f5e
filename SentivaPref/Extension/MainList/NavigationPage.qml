import QtQuick

// One page of the navigation stack: the destination of one value of the navigation path. An
// empty destination shows nothing.
Item {
    id: page

    required property QtObject list
    required property int pathIndex
    property string title: ""
    property QtObject content: null

    Component.onCompleted: {
        title = list.titleAt(pathIndex)
        content = list.createPageAt(pathIndex, page)
        if (content)
            content.anchors.fill = page
    }
}
