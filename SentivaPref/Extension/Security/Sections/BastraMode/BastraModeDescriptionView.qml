import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// What Bastra Mode restricts: seven labels, each a title over its text.
Card {
    id: root

    // Whether the section draws its card (the approval sheet hides it).
    property bool showsBackground: true

    objectName: "BastraModeDescriptionView"
    implicitWidth: Theme.sectionImplicitWidth
    implicitHeight: column.implicitHeight + 2 * Theme.cardPadding
    color: showsBackground ? Theme.cardColor : "transparent"

    component Restriction: ColumnLayout {
        property string title
        property string text
        spacing: Theme.textSpacing
        Layout.fillWidth: true
        Label {
            text: parent.title
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodyFontSize
            font.bold: true
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            text: parent.text
            textFormat: Text.PlainText
            font.pixelSize: Theme.captionFontSize
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        id: column
        objectName: "BastraModeRestrictions"
        x: Theme.cardPadding
        y: Theme.cardPadding
        width: parent.width - 2 * Theme.cardPadding
        spacing: Theme.rowSpacing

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
