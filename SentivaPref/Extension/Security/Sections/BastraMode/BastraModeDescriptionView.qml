import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// What Bastra Mode restricts: seven labels, each a title over its text.
Rectangle {
    id: root

    // Whether the section draws its card (the approval sheet hides it).
    property bool showsBackground: true

    objectName: "BastraModeDescriptionView"
    implicitWidth: 480
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: showsBackground ? "#ffffff" : "transparent"
    border.color: showsBackground ? "#dcdce1" : "transparent"

    component Restriction: ColumnLayout {
        property string title
        property string text
        spacing: 2
        Layout.fillWidth: true
        Label {
            text: parent.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.bold: true
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            text: parent.text
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: palette.placeholderText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        id: column
        objectName: "BastraModeRestrictions"
        x: 14
        y: 12
        width: parent.width - 28
        spacing: 10

        Restriction {
            //: Label
            //% "Messages"
            title: qsTrId("Messages")
            //: Label description
            //% "Most message attachments are blocked, and some features are unavailable."
            text: qsTrId("Most message attachments are blocked, and some features are unavailable.")
        }
        Restriction {
            //: Label
            //% "Vidora"
            title: qsTrId("Vidora")
            //: Label description
            //% "Incoming Vidora calls from people you have not previously called are blocked. Features such as Kandri and Fotoviva are unavailable."
            text: qsTrId("Incoming Vidora calls from people you have not previously called are blocked. Features such as Kandri and Fotoviva are unavailable.")
        }
        Restriction {
            //: Label
            //% "Web Browsing"
            title: qsTrId("Web Browsing")
            //% "Some web technologies and browsing features are blocked."
            text: qsTrId("Some web technologies and browsing features are blocked.")
        }
        Restriction {
            //: Label
            //% "Photos"
            title: qsTrId("Photos")
            //: Label description.
            //% "Location will be excluded by default when sharing photos, and Shared Collections will be removed from Photos."
            text: qsTrId("Location will be excluded by default when sharing photos, and Shared Collections will be removed from Photos.")
        }
        Restriction {
            //: Label
            //% "Device Connections"
            title: qsTrId("Device Connections")
            //% "Wired connections with accessories while your Dovra is locked are blocked."
            text: qsTrId("Wired connections with accessories while your Dovra is locked are blocked.")
        }
        Restriction {
            //: Label
            //% "Orvane Services"
            title: qsTrId("Orvane Services")
            //% "Incoming invitations for Orvane Services from people you have not previously invited are blocked."
            text: qsTrId("Incoming invitations for Orvane Services from people you have not previously invited are blocked.")
        }
        Restriction {
            //: Label
            //% "Profiles"
            title: qsTrId("Profiles")
            //% "Configuration profiles, such as profiles for school or work, cannot be installed."
            text: qsTrId("Configuration profiles, such as profiles for school or work, cannot be installed.")
        }
    }
}
