import QtQuick
import Sentiva

// The page of a security row: its icon and title over a grouped form.
FormPage {
    id: root

    required property QtObject model  // a SecurityItem

    objectName: "SecurityItemPage"
    iconSource: root.model.iconUrl
    title: root.model.title
    titleName: "SecurityItemPageTitle"
}
