import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtQuick.Layouts
import Sentiva

// The pane's root list: a navigation stack (following the pane model's navigation path) over a
// grouped form with the privacy services, the other privacy rows, the reports, the security
// section and a footer. Decisions live in `list`; this file only lays them out.
T.Page {
    id: root

    required property QtObject model  // the pane model
    // The security rows' manager; none: the shared one.
    property QtObject securityItemsManager: null

    objectName: "MainSettingsList"
    background: Rectangle { color: Theme.pageBackground }
    // Links on the list and on every page of its stack go to the list's handler.
    LinkHandler.target: list

    MainSettingsListModel {
        id: list
        sharedModel: root.model
        securityItemsManager: root.securityItemsManager
        scrollProxy: form
    }
    readonly property alias list: list

    // ---- the bar: back button and the title of the page on top ----
    header: Rectangle {
        implicitHeight: Theme.barHeight
        color: Theme.pageBackground
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.barBorder
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Theme.barLeftInset
            anchors.rightMargin: Theme.barRightInset
            spacing: Theme.controlSpacing
            // Read and made when a page is pushed: the list alone has nothing to go back to.
            Loader {
                id: backButton
                active: stack.depth > 1
                visible: active  // takes no room in the bar until then
                source: "BackButton.qml"
            }
            Connections {
                target: backButton.item
                function onClicked() { list.pop() }
            }
            T.Label {
                id: navigationTitle
                objectName: "NavigationTitle"
                Accessible.role: Accessible.Heading
                // With the focus as a page opens, Tab goes on into the page (drawn under the bar,
                // it comes before the bar in the order of Tab).
                Keys.onTabPressed: event => {
                    const first = stack.currentItem ? stack.currentItem.nextItemInFocusChain(true) : null
                    if (first)
                        first.forceActiveFocus(Qt.TabFocusReason)
                    event.accepted = first !== null
                }
                readonly property var pageTitle: stack.currentItem ? stack.currentItem.title : undefined
                //% "Privacy & Security"
                text: stack.depth > 1 ? (pageTitle !== undefined ? pageTitle : "") : qsTrId("PANE_TITLE")
                textFormat: Text.PlainText
                font.pixelSize: Theme.barTitleFontSize
                font.bold: true
                color: Theme.textPrimary
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.leftMargin: stack.depth > 1 ? 0 : Theme.barTitleInset
            }
        }
    }

    StackView {
        id: stack
        objectName: "NavigationStack"
        anchors.fill: parent
        initialItem: form
    }

    Component {
        id: destinationPage
        NavigationPage {}
    }

    // The stack follows the navigation path: pages past what stays are popped, the rest pushed.
    // The page on screen that goes or is covered takes the administrator prompt it asked for
    // along, answered as cancelled. The control that had the focus when a page went over the form
    // or over another page has it again when that one shows once more (drawn as it was: a row
    // opened by the keyboard keeps its ring).
    function syncStack() {
        const shown = stack.currentItem
        const shownDepth = stack.depth
        const focused = focusedIn(shown)
        const kept = list.syncStack()
        // The pages that stay keep their openers; a page that stays and is covered, its focus.
        openers.length = Math.min(openers.length, kept + 1)
        if (shown && shownDepth <= kept + 1)
            openers[shownDepth - 1] = focused
        while (stack.depth > kept + 1)
            stack.pop(StackView.Immediate)
        const length = list.pathLength()
        for (let i = kept; i < length; ++i)
            stack.push(destinationPage, {list: list, pathIndex: i}, StackView.Immediate)
        if (!shown || stack.currentItem === shown)
            return
        list.authenticationWindowHost.withdraw()
        // A page that opens is announced by its title: the focus goes there (no Tab stop of its
        // own: Tab goes on into the page).
        if (length > kept) {
            navigationTitle.forceActiveFocus(Qt.OtherFocusReason)
            return
        }
        const opener = openers[stack.depth - 1]
        openers.length = stack.depth - 1
        if (opener && opener.item && opener.item.visible && opener.item.enabled) {
            const reason = opener.showed ? Qt.TabFocusReason : Qt.OtherFocusReason
            opener.item.forceActiveFocus(reason)
            if (opener.item.focusReason !== undefined)
                opener.item.focusReason = reason
        }
    }
    // For each page of the stack under the one on top, from the form up: the control that had
    // the focus when the next page went over it, and whether it showed it.
    property var openers: []
    function focusedIn(page) {
        const focused = root.Window.activeFocusItem
        for (let item = focused; item && page; item = item.parent) {
            if (item === page)
                return {item: focused, showed: focused.visualFocus === true}
        }
        return null
    }

    // Back by the keys: Alt+Left, the Back key, and Escape where no sheet or alert is
    // up to take it.
    Shortcut {
        sequences: ["Alt+Left", "Back", "Escape"]
        enabled: stack.depth > 1
        onActivated: list.pop()
    }

    Connections {
        target: root.model
        function onNavigationPathChanged() { root.syncStack() }
        function onShowAdvancedSheetChanged() { root.updateAdvancedSheet() }
    }

    // ---- the grouped form ----
    FormPage {
        id: form
        objectName: "MainSettingsForm"
        Connections {
            target: form.ScrollBar.vertical
            function onPressedChanged() {
                if (form.ScrollBar.vertical.pressed)
                    form.pendingIdentity = ""  // the user scrolls
            }
        }

        // A scroll target waits until the sections have their final places: until the form has
        // a size and the pane has loaded. It is applied once; the user's scrolling drops it.
        property string pendingIdentity: ""

        // The scroll reader: brings the view with that identity to the top, once.
        function scrollToIdentity(identity) {
            pendingIdentity = identity
            applyWhenReady()
        }
        function applyWhenReady() {
            if (pendingIdentity !== "" && height > 0 && list.paneLoaded)
                applyScroll()
        }
        function findIdentity(item, identity) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.visible && child.scrollIdentity === identity)
                    return child
                const found = findIdentity(child, identity)
                if (found)
                    return found
            }
            return null
        }
        // Lays out the sections, innermost first: rows that just came have no place yet.
        function layOut(item) {
            for (let i = 0; i < item.children.length; ++i)
                layOut(item.children[i])
            if (item.forceLayout)
                item.forceLayout()
        }
        function applyScroll() {
            const identity = pendingIdentity
            pendingIdentity = ""
            layOut(form.contentItem)
            const target = findIdentity(content, identity)
            if (!target)
                return
            const y = target.mapToItem(form.contentItem, 0, 0).y - Theme.pageTopMargin / 2
            contentY = Math.max(0, Math.min(y, contentHeight - height))
        }
        onHeightChanged: applyWhenReady()
        onMovementStarted: pendingIdentity = ""
        Connections {
            target: list
            function onPaneLoadedChanged() { form.applyWhenReady() }
        }

        Column {
            id: content
            objectName: "MainSettingsContent"
            width: parent ? parent.width : 0
            Layout.fillWidth: true
            spacing: Theme.sectionSpacing

            // ---- privacy, flag on: placard and three sections ----
            FormSection {
                objectName: "PrivacyPlacard"
                visible: list.vyndoEnabled
                padded: true
                Column {
                    width: parent.width
                    spacing: Theme.itemSpacing
                    AsyncIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Theme.heroIconSize
                        height: Theme.heroIconSize
                        source: "image://serviceicon/type/com.orvane.graphic-icon.privacy"
                        sourceSize.width: 2 * Theme.heroIconSize
                        sourceSize.height: 2 * Theme.heroIconSize
                    }
                    T.Label {
                        objectName: "PrivacyPlacardTitle"
                        anchors.horizontalCenter: parent.horizontalCenter
                        //% "Privacy"
                        text: qsTrId("Privacy")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.pageTitleFontSize
                        font.bold: true
                        color: Theme.textPrimary
                    }
                    LinkText {
                        objectName: "PrivacyPlacardSubtitle"
                        width: parent.width
                        text: list.placardSubtitle
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                        color: Theme.textSecondary
                        font.pixelSize: Theme.captionFontSize + 1
                    }
                }
            }

            FormSection {
                objectName: "LocationSection"
                visible: list.vyndoEnabled && hasRows
                Repeater {
                    model: list.vyndoEnabled ? list.locationSectionServices : []
                    delegate: CountServiceView {
                        required property int index
                        required property PrivacyService modelData
                        service: modelData
                        list: root.list
                        width: parent ? parent.width : 0
                        showsSeparator: index > 0
                    }
                }
            }

            FormSection {
                objectName: "SubtitledSection"
                visible: list.vyndoEnabled && hasRows
                Repeater {
                    model: list.vyndoEnabled ? list.subtitledSectionServices : []
                    delegate: SubtitledServiceView {
                        required property int index
                        required property PrivacyService modelData
                        service: modelData
                        list: root.list
                        width: parent ? parent.width : 0
                        showsSeparator: index > 0
                    }
                }
            }

            FormSection {
                objectName: "OtherPrivacySection"
                visible: list.vyndoEnabled && hasRows
                Repeater {
                    model: list.vyndoEnabled && list.privacyProvider ? list.privacyProvider.privacyServices : []
                    delegate: CountServiceView {
                        required property int index
                        required property PrivacyService modelData
                        service: modelData
                        list: root.list
                        width: parent ? parent.width : 0
                        showsSeparator: index > 0
                    }
                }
            }

            // ---- privacy, flag off: one section ----
            FormSection {
                objectName: "PrivacyHeader"
                Accessible.name: header
                visible: !list.vyndoEnabled && hasRows
                //% "Privacy"
                header: qsTrId("Privacy")
                Repeater {
                    model: !list.vyndoEnabled && list.privacyProvider ? list.privacyProvider.privacyServices : []
                    delegate: FormRow {
                        required property int index
                        required property QtObject modelData
                        objectName: modelData.name + "_Navigator"
                        scrollIdentity: modelData.id
                        width: parent ? parent.width : 0
                        text: modelData.name
                        iconSource: modelData.icon
                        showsSeparator: index > 0
                        onClicked: list.pushServiceID(modelData.id)
                    }
                }
            }

            // ---- below the fold (MainListLowerSections.qml): the sections under the privacy
            // services, the security section and the footer, made once the first frame is drawn (a
            // scroll target waits for them: the pane has not loaded before) ----
            Loader {
                id: lowerSections
                width: content.width
            }
        }
    }
    FirstFrame {
        item: root
        onDrawnChanged: lowerSections.setSource("MainListLowerSections.qml", {list: root.list})
    }
    PendingLoad {
        what: "main list's lower sections"
        active: lowerSections.status !== Loader.Ready
    }

    // ---- the Advanced sheet: made anew each time it is presented (its file is read then). It
    // belongs to the form, and follows the flag through Presentation: a page pushed over the form
    // (a reveal of another pane) takes it away as its Done would. ----
    property QtObject advancedSheet: null
    function updateAdvancedSheet() {
        if (root.model.showAdvancedSheet && !advancedSheet) {
            const component = Qt.createComponent("../Security/Sections/Advanced/AdvancedSheet.qml")
            advancedSheet = component.createObject(form, {sharedModel: root.model, helpUrl: list.advancedHelpUrl})
        } else if (!root.model.showAdvancedSheet && advancedSheet) {
            const sheet = advancedSheet
            advancedSheet = null
            if (sheet.opened)
                sheet.close()
            sheet.destroy()
        }
    }

    // ---- the queued alert: made (and its file read) when the first one comes ----
    property QtObject alertDialog: null
    function updateAlert() {
        if (list.alertManager.hasAlert) {
            if (!alertDialog)
                alertDialog = Qt.createComponent("MainListAlert.qml").createObject(root, {alertManager: list.alertManager})
            alertDialog.open()
        } else if (alertDialog) {
            alertDialog.close()
        }
    }
    Connections {
        target: list.alertManager
        function onCurrentAlertChanged() { root.updateAlert() }
    }

    onVisibleChanged: visible ? list.appear() : list.disappear()
    // The form on screen with no page over it. Each showing (the list coming on screen, Back
    // returning to the form) re-reads the report rows: a page may have changed them.
    readonly property bool formShown: visible && stack.depth === 1
    property bool formShowing: false
    function updateFormShowing() {
        if (formShown && !formShowing)
            list.formShown()
        formShowing = formShown
    }
    onFormShownChanged: updateFormShowing()
    Component.onCompleted: {
        // The controls of every page take the pane's colours.
        Theme.applyPalette(palette)
        syncStack()
        updateAdvancedSheet()
        updateAlert()
        if (visible)
            list.appear()
        updateFormShowing()
    }
    Component.onDestruction: list.disappear()
}
