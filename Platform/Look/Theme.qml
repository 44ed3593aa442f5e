pragma Singleton
import QtQuick
import Dovra.Look

// The pane's one look: the metrics, fonts and colours every page, section, row, switch, sheet and
// alert is drawn with. Nothing else in the pane names a margin, a radius or a colour of its own.
QtObject {
    id: theme

    // ---- pages ----
    // The room between the window's edge and the cards, on every page.
    readonly property int pageMargin: 24
    readonly property int pageTopMargin: 20
    readonly property int pageBottomMargin: 24
    // Wider windows centre the column of cards.
    readonly property int maxContentWidth: 680
    // The room on either side of a page's column in a page that wide.
    function sideMargin(pageWidth) { return Math.max(pageMargin, (pageWidth - maxContentWidth) / 2) }
    // Between two sections of a page.
    readonly property int sectionSpacing: 20
    // Between a section's header, its card and its footnote.
    readonly property int sectionInnerSpacing: 6
    readonly property int pageIconSize: 56
    // The symbol before a notice under a setting, and the room between it and the words.
    readonly property int noticeMarkSize: 13
    readonly property int noticeMarkSpacing: 4
    // The warning mark above an alert's message.
    readonly property int alertMarkSize: 32

    // ---- cards and rows ----
    // A separator, a card's edge.
    readonly property int hairline: 1
    readonly property int cardRadius: 10
    // The room inside a card around content that is not a row (a text, a list's bar).
    readonly property int cardPadding: 14
    readonly property int rowHorizontalPadding: 14
    readonly property int rowVerticalPadding: 7
    readonly property int rowHeight: 44
    readonly property int subtitledRowHeight: 54
    readonly property int rowSpacing: 10
    readonly property int rowIconSize: 22
    readonly property int separatorInset: 14
    // A contact's initials in a circle, readable (4.5:1 and more).
    readonly property int avatarSize: 22
    readonly property int avatarFontSize: 10
    readonly property int switchWidth: 36
    readonly property int switchHeight: 20
    // The bar under a list that adds and removes its rows, and its buttons.
    readonly property int accessoryBarHeight: 30
    readonly property int accessoryBarInset: 4
    readonly property int accessoryButtonWidth: 28
    readonly property int accessoryButtonHeight: 24
    readonly property int accessoryButtonFontSize: 16
    // A radio button's round mark, and the dot in the chosen one.
    readonly property int radioSize: 16
    readonly property int radioDotSize: 6
    // Between a control's mark (a switch, a radio button) and its title.
    readonly property int controlLabelSpacing: 8
    // A row as wide as it asks where nothing sets its width.
    readonly property int rowImplicitWidth: 320
    // The chevron at the end of a row that opens a page.
    readonly property int chevronFontSize: 20
    // The words of a section's header and footnote stand this far in from the card's edge.
    readonly property int headerInset: 4
    // The room between a switch's knob and its track.
    readonly property int switchKnobInset: 2

    // ---- the room between things that are not sections or rows ----
    // Between a title and the lines under it.
    readonly property int textSpacing: 2
    // Between closely related lines: the options of a group, a key and its words.
    readonly property int smallSpacing: 4
    // Between a control and what goes with it: a field and its unit, a switch and its marks.
    readonly property int controlSpacing: 6
    // Between items side by side: an icon and its name, the buttons of a bar.
    readonly property int itemSpacing: 8
    // Between the blocks of a sheet, or of what stands above a list: a warning, a text, a card.
    readonly property int contentSpacing: 10
    // Between a setting's words and its control, or a section's icon and its words.
    readonly property int settingSpacing: 12

    // ---- the bar over the pages ----
    readonly property int barHeight: 52
    readonly property int barLeftInset: 12
    readonly property int barRightInset: 16
    // The title's room from the bar's edge while there is no back button before it.
    readonly property int barTitleInset: 8
    readonly property int backButtonFontSize: 24

    // ---- icons ----
    // The large icon at the head of the privacy list.
    readonly property int heroIconSize: 48
    // The icon beside a security section's title, and the size it is drawn at.
    readonly property int sectionIconSize: 40
    readonly property int sectionIconSourceSize: 64
    // A device's icon in the devices lists.
    readonly property int deviceIconSize: 32
    // The leading mark of a blocked contact's row.
    readonly property int leadingMarkSize: 20
    readonly property int busyIndicatorSize: 28
    readonly property int smallBusyIndicatorSize: 18

    // ---- lists ----
    // A page's view as large as it asks where nothing sets its size (a view alone in a window).
    readonly property int viewImplicitWidth: 560
    readonly property int viewImplicitHeight: 480
    readonly property int shortViewImplicitHeight: 360
    readonly property int tallViewImplicitHeight: 600
    // A section drawn as one card, as wide as it asks where nothing sets its width.
    readonly property int sectionImplicitWidth: 480
    // The words that stand for an empty list: never wider than this, and clear of its edges.
    readonly property int emptyTextMaximumWidth: 300
    readonly property int emptyTextInset: 20
    readonly property int listTextInset: 12
    // An app's row in a consent list: at least this tall, with this room around its parts.
    readonly property int appRowMinimumHeight: 36
    readonly property int appRowPadding: 6
    readonly property int appRowVerticalPadding: 4
    // A consent list: as tall as an empty list when it has no rows, at least as tall as a few
    // rows on a page of its own, at most as tall as several where a page embeds it.
    readonly property int emptyListHeight: 60
    readonly property int listMinimumHeight: 160
    readonly property int embeddedListMaximumHeight: 240
    // The room under a consent list's last row.
    readonly property int listFooterSpace: 16
    // A tree of apps and what they may control.
    readonly property int treeMinimumHeight: 120
    readonly property int treeRowMinimumHeight: 30
    readonly property int treeRowHorizontalPadding: 9
    readonly property int treeRowVerticalPadding: 5
    readonly property int disclosureSize: 22
    readonly property int disclosureFontSize: 18
    readonly property int disclosureInset: 4
    // Where a tree's rows start: a top row after its disclosure, a child row under its parent's name.
    readonly property int treeTopRowIndent: 26
    readonly property int treeChildRowIndent: 62
    readonly property int treeRowEndInset: 8
    // A device's row, its information button and the button's mark.
    readonly property int deviceRowHeight: 48
    readonly property int infoButtonSize: 28
    readonly property int infoMarkSize: 16
    readonly property real infoMarkBorderWidth: 1.2
    readonly property int pairingStatusHeight: 40
    // The file chooser's rows and its height at most.
    readonly property int openPanelRowHeight: 34
    readonly property int openPanelMaximumHeight: 420
    // The outline of a list while something is dragged over it.
    readonly property int dropOutlineWidth: 2
    // The system services sheet's list at most.
    readonly property int systemServicesListMaximumHeight: 440

    // ---- alerts and sheets ----
    readonly property int dialogPadding: 16
    readonly property int dialogRadius: 12
    readonly property int alertWidth: 380
    readonly property int wideAlertWidth: 440
    readonly property int sheetWidth: 520
    readonly property int wideSheetWidth: 560
    // A sheet or an alert as wide as it asks, but never wider than the window less a page margin
    // on either side.
    function dialogWidth(preferred, windowWidth) { return Math.max(0, Math.min(preferred, windowWidth - 2 * pageMargin)) }
    readonly property int buttonRadius: 7
    // The frame around a link that has the keyboard's focus.
    readonly property int focusRingRadius: 3
    readonly property int buttonMinimumWidth: 64
    readonly property int pickerMinimumWidth: 120
    readonly property int buttonHeight: 26
    readonly property int buttonHorizontalPadding: 14
    readonly property int buttonVerticalPadding: 5
    // Between the buttons at the foot of a sheet or an alert.
    readonly property int buttonSpacing: 8
    // The frame of a control with the keyboard's focus, or of the default button.
    readonly property int focusBorderWidth: 2
    // How far the focus frame stands out from a button's face or a switch's track (so that a
    // focused default button still differs from an unfocused one), and in from a row's edges.
    readonly property int focusRingOffset: 3
    // Under a sheet's title, and above its content when it has a title.
    readonly property int sheetTitleBottomPadding: 8
    readonly property int sheetContentTopPadding: 4
    // The room above and below the buttons of a sheet that lays them out itself.
    readonly property int sheetFooterPadding: 12
    // The minutes of a setting, as a short field.
    readonly property int minutesFieldWidth: 80

    // ---- fonts (pixel sizes) ----
    readonly property int bodyFontSize: 13
    readonly property int captionFontSize: 11
    // Small print beside a setting: a conversion's progress, a warning about the users.
    readonly property int calloutFontSize: 12
    readonly property int headerFontSize: 13
    readonly property int pageTitleFontSize: 20
    readonly property int barTitleFontSize: 17
    readonly property int dialogTitleFontSize: 14
    // The name of what a sheet is about, large over its explanation.
    readonly property int sheetHeadlineFontSize: 22
    // The pairing code's digits, each in a cell of its own.
    readonly property int codeFontSize: 22
    readonly property int codeLetterSpacing: 12
    // The recovery key's characters, a little apart to read them out.
    readonly property real recoveryKeyLetterSpacing: 1.8

    // ---- colours: DovraOS's own, warm paper and slate with a pine accent ----
    readonly property color pageBackground: "#ebe9e3"
    readonly property color cardColor: "#fbfaf7"
    readonly property color dialogColor: "#f7f6f2"
    // What lies under a sheet or an alert is shaded with it, a sheet under another too.
    readonly property color sheetShade: Qt.rgba(0, 0, 0, 18 / 255)
    readonly property color separator: "#e2ded4"
    readonly property color rowHovered: "#f2f0ea"
    readonly property color rowPressed: "#e6e3da"
    readonly property color rowSelected: "#cfe3dc"
    readonly property color rowAlternate: "#f5f3ee"
    readonly property color textPrimary: "#27251f"
    readonly property color textSecondary: "#6c675c"
    readonly property color textTertiary: "#a29c8f"
    readonly property color accent: "#1d6f62"
    readonly property color link: "#1d6f62"
    // The frame around a link or a control that has the keyboard's focus.
    readonly property color focusRing: "#1d6f62"
    // Also the colour of a problem's words in the Widgets windows (Platform/SheetLook.h).
    readonly property color destructive: "#b3261e"
    readonly property color warning: "#b07a00"
    // An off switch stands out from the card (3:1 and more), and its knob from the track.
    readonly property color switchOff: "#8a8477"
    readonly property color switchKnob: "#ffffff"
    // A switch that takes no input: a pale track with an outline that still stands out.
    readonly property color switchDisabledTrack: "#e9e6de"
    readonly property color switchDisabledOutline: "#8f897c"
    readonly property color switchDisabledOnTrack: "#c9dcd7"
    readonly property color switchDisabledOnOutline: "#5a8f85"
    // Controls that take no input: faded text, flat faces, light frames.
    readonly property color textDisabled: "#a29c8f"
    readonly property color buttonFaceDisabled: "#f2f0ea"
    readonly property color fieldDisabled: "#f2f0ea"
    readonly property color borderDisabled: "#dcd8ce"
    readonly property color accentDisabled: "#8fb5ad"
    readonly property color buttonFace: "#fdfcfa"
    readonly property color buttonFacePressed: "#e6e3da"
    readonly property color buttonBorder: "#c4bfb2"
    readonly property color barBorder: "#dcd8ce"
    // Also the face of a user picture in the Widgets sheets (Platform/SheetLook.h).
    readonly property color avatarFace: "#6c675c"
    readonly property color avatarBlank: "#e2ded4"
    readonly property color avatarText: "#ffffff"

    // Gives a control's palette the pane's colours: the same in the active and inactive groups,
    // faded ones in the disabled group, so that a control that takes no input looks it.
    function applyPalette(palette) {
        for (const group of [palette.active, palette.inactive]) {
            group.window = pageBackground
            group.windowText = textPrimary
            group.base = cardColor
            group.alternateBase = rowAlternate
            group.text = textPrimary
            group.button = buttonFace
            group.buttonText = textPrimary
            group.highlight = accent
            group.highlightedText = cardColor
            group.placeholderText = textSecondary
            group.mid = buttonBorder
            group.link = link
        }
        const off = palette.disabled
        off.window = pageBackground
        off.windowText = textDisabled
        off.base = fieldDisabled
        off.alternateBase = rowAlternate
        off.text = textDisabled
        off.button = buttonFaceDisabled
        off.buttonText = textDisabled
        off.highlight = accentDisabled
        off.highlightedText = cardColor
        off.placeholderText = textDisabled
        off.mid = borderDisabled
        off.link = textDisabled
    }

    // Markdown texts colour their links from the application's palette, read as they read their
    // text: it has the pane's link colour before the first text of the pane is read. The Widgets
    // windows are drawn with these values (WidgetStyle hands them on).
    Component.onCompleted: {
        ApplicationPalette.useLinkColour(link)
        WidgetStyle.useTheme(theme)
    }
}
