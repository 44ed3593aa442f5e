import QtQuick
import Sentiva

// The blocked-contacts page: the blocked contacts with a name, and the row that leads to the
// others. `model` is the BlocklistViewModel; `navigator`, the main list, shows the second page.
Item {
    id: root
    objectName: "BlocklistView"

    required property BlocklistViewModel model
    property QtObject navigator: null

    implicitWidth: Theme.viewImplicitWidth
    implicitHeight: Theme.viewImplicitHeight

    SettingsPersonList {
        anchors.fill: parent
        service: SettingsPersonListService {}
        viewModel: root.model.knownPersonListViewModel
        subViewModel: root.model.unknownPersonListViewModel
        onSubListRequested: {
            const unknown = root.model.unknownPersonListViewModel
            if (root.navigator)
                root.navigator.pushPage(Qt.resolvedUrl("SettingsPersonListPage.qml"), unknown, unknown.title)
        }
    }
}
