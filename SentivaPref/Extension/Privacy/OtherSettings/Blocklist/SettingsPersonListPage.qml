import QtQuick
import Sentiva

// A person list on a page of its own, with a selection of its own and no further sub-list.
// `model` is the SettingsPersonListViewModel.
Item {
    id: page
    objectName: "SettingsPersonListPage"

    required property SettingsPersonListViewModel model

    implicitWidth: Theme.viewImplicitWidth
    implicitHeight: Theme.viewImplicitHeight

    SettingsPersonList {
        anchors.fill: parent
        service: SettingsPersonListService {}
        viewModel: page.model
    }
}
