import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The Location Services page, one grouped section: the system-wide switch, a row per app that
// uses location (locked while location services are off), the System Services row that opens
// the System Services sheet, and a footnote with the link to the location privacy disclosure.
// `service` is the PrivacyLocationService; it decides, this file lays out.
Item {
    id: root
    objectName: "PrivacyLocationServiceView"

    required property QtObject model  // the page's object: the service
    readonly property QtObject service: model
    readonly property QtObject systemService: service.systemService
    readonly property color secondaryText: Theme.textSecondary

    implicitWidth: Theme.viewImplicitWidth
    implicitHeight: Theme.viewImplicitHeight

    // The page appears once it stands in a window (the sheet a reveal opens needs one).
    property bool appeared: false
    function appearOnce() {
        if (appeared || !Window.window)
            return
        appeared = true
        service.appear(root)
    }
    Component.onCompleted: appearOnce()
    // After the sheet, a child of the page, has learned of the window too.
    Window.onWindowChanged: Qt.callLater(appearOnce)

    Connections {
        target: root.service
        // Only while the page stands: a page a reveal took away scrolls nothing.
        enabled: root.Window.window !== null
        // Once the page has its size and rows: the row comes to the top (as far as the list goes).
        function onScrollToRow(rowID) { Qt.callLater(list.scrollToSystemServices) }
    }

    Rectangle {  // the settings window's page background
        anchors.fill: parent
        color: Theme.pageBackground
    }

    PageList {
        id: list
        objectName: "LocationAppList"
        anchors.fill: parent
        model: root.service.appListModel


        function scrollToSystemServices() {
            list.forceLayout()
            list.positionViewAtEnd()
            if (!list.footerItem)
                return
            const top = list.originY - list.topMargin
            const bottom = list.originY + list.contentHeight + list.bottomMargin - list.height
            list.contentY = Math.max(top, Math.min(list.footerItem.y - list.topMargin, bottom))
        }

        // The section's card, behind the switch, the app rows and the System Services row.
        Card {
            parent: list.contentItem
            z: -1
            width: list.rowWidth
            y: list.headerItem ? list.headerItem.y : 0
            height: list.footerItem ? list.footerItem.y + list.footerItem.cardHeight - y : 0
        }

        header: Item {
            width: list.rowWidth
            implicitHeight: master.implicitHeight + 2 * Theme.contentSpacing

            RowLayout {
                id: master
                anchors.fill: parent
                anchors.margins: Theme.contentSpacing
                anchors.leftMargin: Theme.rowHorizontalPadding
                anchors.rightMargin: Theme.rowHorizontalPadding
                spacing: Theme.settingSpacing

                ColumnLayout {
                    spacing: Theme.textSpacing
                    Layout.fillWidth: true
                    Label {
                        id: locationServicesTitle
                        objectName: "LocationServicesTitle"
                        text: qsTrId("LOCATION_SERVICES")
                        textFormat: Text.PlainText
                        font.bold: true
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "LocationServicesSummary"
                        //% "Allow apps and system services to use the location of this computer."
                        text: qsTrId("LOCATION_SERVICES_SUMMARY")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.captionFontSize
                        color: root.secondaryText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                FormSwitch {
                    objectName: "Location_Services_Toggle"
                    Accessible.name: locationServicesTitle.text
                    checked: root.service.isServiceEnabled
                    onToggled: {
                        root.service.isServiceEnabled = checked
                        // The switch shows what the location service reports, once it does.
                        checked = Qt.binding(() => root.service.isServiceEnabled)
                    }
                    Layout.alignment: Qt.AlignVCenter
                }
            }
        }

        delegate: Item {
            id: appRow
            required property QtObject item
            width: list.rowWidth
            implicitHeight: rowView.implicitHeight + 2 * Theme.appRowVerticalPadding

            Separator {}
            ApplicationItemView {
                id: rowView
                item: appRow.item
                enabled: root.service.isServiceEnabled
                x: Theme.rowHorizontalPadding - Theme.appRowPadding
                y: Theme.appRowVerticalPadding
                width: parent.width - 2 * (Theme.rowHorizontalPadding - Theme.appRowPadding)
            }
        }

        footer: Column {
            width: list.rowWidth
            // The part of the footer that belongs to the section's card.
            readonly property real cardHeight: systemServicesRow.height

            Item {
                id: systemServicesRow
                objectName: root.service.systemServiceRowID
                Accessible.name: systemServicesLabel.text
                width: parent.width
                implicitHeight: systemServicesLayout.implicitHeight + 2 * Theme.itemSpacing

                Separator {}
                RowLayout {
                    id: systemServicesLayout
                    anchors.fill: parent
                    anchors.margins: Theme.itemSpacing
                    anchors.leftMargin: Theme.rowHorizontalPadding
                    anchors.rightMargin: Theme.rowHorizontalPadding
                    spacing: Theme.rowSpacing

                    Image {
                        visible: root.service.systemServicesImage.toString() !== ""
                        source: root.service.systemServicesImage
                        sourceSize: Qt.size(2 * Theme.rowIconSize, 2 * Theme.rowIconSize)
                        asynchronous: true
                        Layout.preferredWidth: Theme.rowIconSize
                        Layout.preferredHeight: Theme.rowIconSize
                    }
                    Label {
                        id: systemServicesLabel
                        //% "System Services"
                        text: qsTrId("LOCATION_SYSTEM_SERVICES")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.bodyFontSize
                        color: Theme.textPrimary
                    }
                    Label {
                        objectName: "SystemServices_Recent"
                        //: Spoken name of the mark of a recent use, drawn as an arrow
                        //% "Used recently"
                        Accessible.name: qsTrId("Recent")
                        visible: root.systemService.hasRecentlyAccessedService
                        text: "\u27A4"
                        color: Theme.textTertiary
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    TextButton {
                        objectName: "SystemServicesDetailsButton"
                        text: qsTrId("DETAILS…")
                        onClicked: root.systemService.showSystemServices = true
                    }
                }
            }

            Item {
                width: 1
                height: Theme.contentSpacing
            }

            ColumnLayout {
                width: parent.width
                spacing: Theme.smallSpacing

                RowLayout {
                    spacing: Theme.smallSpacing
                    Layout.fillWidth: true
                    Label {  // the mark the note explains, for the eye: the note says it in words
                        Accessible.ignored: true
                        text: "\u27A4"
                        color: Theme.textTertiary
                        font.pixelSize: Theme.captionFontSize
                        Layout.alignment: Qt.AlignTop
                    }
                    Label {
                        objectName: "LocationRecentlyAccessedNote"
                        //% "Marks the apps and system services that used your location in the last 24 hours."
                        text: qsTrId("LOCATION_SERVICES_RECENTLY_ACCESSED")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.captionFontSize
                        color: root.secondaryText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Item {
                        Layout.fillWidth: true
                    }
                    LinkText {
                        objectName: "LocationDisclosureLink"
                        wholeLink: true
                        // The platform's own words, shown as they are.
                        text: root.service.disclosureButtonTitle
                        font.pixelSize: Theme.captionFontSize + 1
                        onActivated: root.service.presentDisclosure(root.Window.window)
                    }
                }
            }
        }
    }

    // A line between two parts of the section.
    component Separator: Rectangle {
        x: Theme.separatorInset
        width: parent.width - 2 * Theme.separatorInset
        height: 1
        color: Theme.separator
    }

    PrivacyLocationSystemServiceView {
        service: root.systemService
    }
}
