import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One row of a grouped form: icon, title (with an optional subtitle under it), trailing text and
// a chevron. `objectName` is the row's accessibility identifier.
AbstractButton {
    id: row

    property url iconSource: ""
    property string subtitle: ""
    property string trailingText: ""
    // The objectName of the trailing text, so that a check can read it (none by default).
    property string trailingTextName: ""
    property bool showsChevron: true
    property bool showsSeparator: false
    property string tooltip: ""
    // The identity a scroll to this row looks for.
    property string scrollIdentity: ""

    Accessible.role: Accessible.Button
    Accessible.name: objectName
    implicitWidth: 320
    implicitHeight: Math.max(subtitle === "" ? 44 : 54, layout.implicitHeight + 14)
    hoverEnabled: true
    focusPolicy: Qt.TabFocus

    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.text: tooltip
    ToolTip.delay: 500

    background: Rectangle {
        color: row.down ? "#e4e4ea" : (row.hovered && row.enabled ? "#f0f0f4" : "transparent")
        Rectangle {
            visible: row.showsSeparator
            height: 1
            color: "#e5e5ea"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.left: parent.left
            anchors.leftMargin: row.iconSource.toString() !== "" ? 48 : 14
        }
    }

    contentItem: RowLayout {
        id: layout
        spacing: 10
        opacity: row.enabled ? 1.0 : 0.45

        Item {
            Layout.leftMargin: 14
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Layout.alignment: Qt.AlignVCenter
            visible: row.iconSource.toString() !== ""
            Image {
                anchors.centerIn: parent
                width: 22
                height: 22
                source: row.iconSource
                sourceSize: Qt.size(44, 44)
                asynchronous: true
                smooth: true
            }
        }

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Layout.leftMargin: row.iconSource.toString() !== "" ? 0 : 14
            Layout.alignment: Qt.AlignVCenter
            Label {
                text: row.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: "#1d1d1f"
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                visible: row.subtitle !== ""
                text: row.subtitle
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: "#86868b"
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        Label {
            objectName: row.trailingTextName
            visible: row.trailingText !== ""
            text: row.trailingText
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: "#86868b"
            Layout.alignment: Qt.AlignVCenter
        }

        Label {
            visible: row.showsChevron
            text: "\u203A"
            font.pixelSize: 20
            color: "#b0b0b5"
            Layout.rightMargin: 14
            Layout.alignment: Qt.AlignVCenter
        }
        Item {
            visible: !row.showsChevron
            Layout.rightMargin: 14
        }
    }
}
