import QtQuick
import Sentiva

// The row of one privacy service: a link that pushes the service's id, or, for a service that
// names another settings extension, a button that switches the host to it. Labeled: the count
// (or state) trails the name; subtitled: the summary stands under the name.
FormRow {
    id: root

    required property PrivacyService service
    required property MainSettingsListModel list
    property int style: MainSettingsListModel.ServiceViewStyle.labeled

    objectName: service.name + "_Navigator"
    scrollIdentity: service.id
    text: service.name
    iconSource: service.icon
    trailingText: style === MainSettingsListModel.ServiceViewStyle.labeled ? service.labeledContent : ""
    subtitle: style === MainSettingsListModel.ServiceViewStyle.subtitled ? service.subtitledContent : ""
    onClicked: list.activateServiceRow(service)
}
