import QtQuick
import QtQuick.Controls
import Dovra.Look

// The bar under a list that adds and removes its rows: a separator above "+" and "−" at its
// leading edge, each with its label as tooltip and accessible name. A list that adds nothing
// hides "+" (`addVisible`). The buttons' objectNames and labels are given where the bar is used;
// where a page has more than one list, their spoken names say whose list they change.
// Under a list that draws its card row by row (a list page's rows), the bar is the card's last
// piece (`closesCard`): it draws its share of the card's face, its lower corners rounded (all
// of them, and no separator, when no row stands above it: `rowsAbove`).
// Once "−" has removed the rows of `listView` it was pressed for and can act no more, its focus goes
// to the row now where the first of them stood, else to "+" (RemovalFocus).
Item {
    id: bar

    // The list whose rows the bar adds and removes (a ListView whose model says which are selected).
    property Item listView: null

    property bool closesCard: false
    property bool rowsAbove: true
    property bool addVisible: true
    property bool removeEnabled: true
    property string addName: ""
    property string removeName: ""
    property string addLabel: ""
    property string removeLabel: ""
    property string addSpokenName: addLabel
    property string removeSpokenName: removeLabel
    signal addClicked()
    signal removeClicked()

    height: Theme.accessoryBarHeight

    Rectangle {  // the card's face
        visible: bar.closesCard
        anchors.fill: parent
        radius: Theme.cardRadius
        color: Theme.cardColor
        Rectangle {  // squares the upper corners where rows stand above
            visible: bar.rowsAbove
            width: parent.width
            height: parent.height / 2
            color: Theme.cardColor
        }
    }
    Rectangle {
        visible: bar.rowsAbove
        width: parent.width
        height: 1
        color: Theme.separator
    }
    Row {
        anchors.left: parent.left
        anchors.leftMargin: Theme.accessoryBarInset
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.textSpacing
        BarButton {
            id: addButton
            objectName: bar.addName
            visible: bar.addVisible
            label: bar.addLabel
            Accessible.name: bar.addSpokenName
            text: "+"
            onClicked: bar.addClicked()
        }
        BarButton {
            id: removeButton
            objectName: bar.removeName
            label: bar.removeLabel
            Accessible.name: bar.removeSpokenName
            text: "\u2212"
            enabled: bar.removeEnabled
            onClicked: {
                removal.removing()
                bar.removeClicked()
            }
        }
    }

    RemovalFocus {
        id: removal
        list: bar.listView
        removeButton: removeButton
        addButton: addButton
    }

    component BarButton: ToolButton {
        property string label
        font.pixelSize: Theme.accessoryButtonFontSize
        implicitWidth: Theme.accessoryButtonWidth
        implicitHeight: Theme.accessoryButtonHeight
        ToolTip.visible: hovered
        ToolTip.text: label
    }
}
