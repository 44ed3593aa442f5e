import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Dovra.Look

// One row of a card: icon, title (with an optional subtitle under it), then a trailing control
// (`trailing`: a switch, a button), a trailing text or count, and a chevron. A row with a
// chevron is a link and shows that it is pressed; `objectName` is the row's accessibility
// identifier, and a screen reader announces a link as a button called by the row's title, with
// what it shows beside the title (its subtitle, or its trailing text such as "On") and its
// tooltip (why it cannot be opened) as its description. The tooltip shows under the pointer and
// while the row has the keyboard's focus.
// Built on the templates rather than the styled controls, and so is FormSection (and LinkText
// on a plain text item): with types the QML compiler can resolve, their bindings are compiled
// ahead of time instead of interpreted (and then compiled at run time) on every row of every list.
T.AbstractButton {
    id: row

    property url iconSource: ""
    property string subtitle: ""
    property string trailingText: ""
    // The objectName of the trailing text, so that a check can read it (none by default).
    property string trailingTextName: ""
    property bool showsChevron: true
    property bool showsSeparator: false
    property string tooltip: ""
    // The identity a scroll to this row looks for.
    property string scrollIdentity: ""
    // Controls after the texts, before the trailing text.
    property alias trailing: trailingHolder.data
    // The title's and subtitle's objectNames, so that a check can read them (none by default).
    property string titleName: ""
    property string subtitleName: ""
    readonly property bool hasIcon: iconSource.toString() !== ""

    // A screen reader cannot be told that a row which is no link is not a button (the toolkit
    // keeps a button's role): such a row stays out of what it reads, which then reads the row's
    // texts and its control in their places.
    Accessible.role: Accessible.Button
    Accessible.ignored: !showsChevron
    Accessible.name: text
    Accessible.description: [subtitle !== "" ? subtitle : trailingText, tooltip].filter(words => words !== "").join("\n")
    implicitWidth: Theme.rowImplicitWidth
    implicitHeight: Math.max(subtitle === "" ? Theme.rowHeight : Theme.subtitledRowHeight,
                             layout.implicitHeight + 2 * Theme.rowVerticalPadding)
    hoverEnabled: showsChevron
    // A link is reached with Tab, any other row not at all; Space, Return and Enter open it.
    focusPolicy: showsChevron ? Qt.TabFocus : Qt.NoFocus
    Keys.onReturnPressed: (event) => row.openByKey(event)
    Keys.onEnterPressed: (event) => row.openByKey(event)
    // Only the row itself: a key a control in it leaves goes on up.
    function openByKey(event) {
        if (row.Window.activeFocusItem === row)
            row.clicked()
        else
            event.accepted = false
    }

    T.ToolTip.visible: (hovered || visualFocus) && tooltip !== ""
    T.ToolTip.text: tooltip
    T.ToolTip.delay: hovered ? 500 : 0

    background: Rectangle {
        color: !row.showsChevron ? "transparent"
               : row.down ? Theme.rowPressed : (row.hovered && row.enabled ? Theme.rowHovered : "transparent")
        Rectangle {
            visible: row.showsSeparator
            height: 1
            color: Theme.separator
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.rightMargin: Theme.separatorInset
            anchors.left: parent.left
            anchors.leftMargin: row.hasIcon ? Theme.rowHorizontalPadding + Theme.rowIconSize + Theme.rowSpacing
                                            : Theme.separatorInset
        }
        FocusRing {
            shown: row.visualFocus
            inset: true
        }
    }

    contentItem: RowLayout {
        id: layout
        spacing: Theme.rowSpacing
        opacity: row.enabled ? 1.0 : 0.45

        AsyncIcon {
            visible: row.hasIcon
            source: row.iconSource
            sourceSize.width: 2 * Theme.rowIconSize
            sourceSize.height: 2 * Theme.rowIconSize
            smooth: true
            Layout.leftMargin: Theme.rowHorizontalPadding
            Layout.preferredWidth: Theme.rowIconSize
            Layout.preferredHeight: Theme.rowIconSize
            Layout.alignment: Qt.AlignVCenter
        }

        ColumnLayout {
            spacing: Theme.textSpacing
            Layout.fillWidth: true
            Layout.leftMargin: row.hasIcon ? 0 : Theme.rowHorizontalPadding
            Layout.alignment: Qt.AlignVCenter
            T.Label {
                objectName: row.titleName
                text: row.text
                textFormat: Text.PlainText
                font.pixelSize: Theme.bodyFontSize
                color: Theme.textPrimary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            T.Label {
                objectName: row.subtitleName
                visible: row.subtitle !== ""
                text: row.subtitle
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionFontSize
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        Item {
            id: trailingHolder
            visible: children.length > 0
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            Layout.alignment: Qt.AlignVCenter
            Layout.rightMargin: row.showsChevron || row.trailingText !== "" ? 0 : Theme.rowHorizontalPadding
        }

        T.Label {
            objectName: row.trailingTextName
            visible: row.trailingText !== ""
            text: row.trailingText
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodyFontSize
            color: Theme.textSecondary
            Layout.alignment: Qt.AlignVCenter
            Layout.rightMargin: row.showsChevron ? 0 : Theme.rowHorizontalPadding
        }

        T.Label {  // a mark for the eye: the row is heard as a link
            visible: row.showsChevron
            Accessible.ignored: true
            text: "\u203A"
            font.pixelSize: Theme.chevronFontSize
            color: Theme.textTertiary
            Layout.rightMargin: Theme.rowHorizontalPadding
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
