import QtQuick
import QtQuick.Layouts
import Sentiva

// The lower part of the main list's form, below the fold: the security section, then the footer
// with the Advanced… button and the help link. The list makes it once its first frame is drawn.
Column {
    id: root

    required property QtObject list  // the MainSettingsListModel

    spacing: Theme.sectionSpacing

    // ---- security ----
    SecurityMainSection {
        list: root.list
    }

    // ---- footer: the Advanced… button, then the help link ----
    RowLayout {
        width: parent ? parent.width : 0
        spacing: 12
        Item {
            Layout.fillWidth: true
        }
        TextButton {
            objectName: "AdvancedButton"
            Accessible.name: objectName
            property string scrollIdentity: "ScrollNavKey.advancedButton"
            //% "Advanced…"
            text: qsTrId("Advanced…")
            onClicked: root.list.showAdvancedSheet()
        }
        LinkText {
            objectName: "SecurityHelpLink"
            //% "Learn more about security settings…"
            text: "[" + qsTrId("SECURITY_HELP_LINK") + "](" + root.list.securityHelpUrl + ")"
            font.pixelSize: 12
        }
    }
}
