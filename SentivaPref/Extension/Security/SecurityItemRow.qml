import QtQuick
import Sentiva

// The row of one security record: the icon of its type, its title, and its status text as it
// stands, trailing.
FormRow {
    required property QtObject item  // a SecurityItem

    objectName: item.title + "_Navigator"
    text: item.title
    trailingText: item.status
    trailingTextName: item.title + "_Status"
    iconSource: item.iconUrl
}
