import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The developer-tools page: one scrolling column of the consent list, the devices section while
// pairing is offered, and the processor-trace section when the hardware supports it. `model` is
// the KonsaServiceDeveloperTools.
ScrollView {
    id: root
    objectName: "DeveloperToolsPage"

    required property QtObject model

    implicitWidth: Theme.viewImplicitWidth
    implicitHeight: Theme.tallViewImplicitHeight
    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    // A control that takes the keyboard's focus out of sight is scrolled into view.
    FocusInView {
        flickable: root.contentItem
    }

    Rectangle {  // the settings window's page background
        parent: root
        z: -1
        anchors.fill: parent
        color: Theme.pageBackground
    }

    // The sections a section's spacing apart, whichever of them the page shows, in the page's
    // margins.
    Item {
        implicitWidth: root.availableWidth
        implicitHeight: sections.implicitHeight + Theme.pageTopMargin + Theme.pageBottomMargin

        ColumnLayout {
            id: sections
            y: Theme.pageTopMargin
            width: root.availableWidth
            spacing: Theme.sectionSpacing

            // The consent list at its own height, in the page's column: the page scrolls, not the list.
            KonsaServiceView {
                model: root.model
                embedded: true
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                Layout.leftMargin: Theme.sideMargin(root.availableWidth)
                Layout.rightMargin: Theme.sideMargin(root.availableWidth)
            }
            Loader {
                active: root.model.showsDevicesSection
                visible: active
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignHCenter
                sourceComponent: DevicesView {
                    service: root.model
                }
            }
            Loader {
                active: root.model.processorTraceSection !== null
                visible: active
                Layout.fillWidth: true
                Layout.leftMargin: Theme.sideMargin(root.availableWidth)
                Layout.rightMargin: Theme.sideMargin(root.availableWidth)
                sourceComponent: ProcessorTraceView {
                    traceState: root.model.processorTraceSection
                }
            }
        }
    }
}
