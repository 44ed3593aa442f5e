pragma Singleton
import QtQuick
import Dovra.Look

// The pane's one look: the metrics, fonts and colours every page, section, row, switch, sheet and
// alert is drawn with. Nothing else in the pane names a margin, a radius or a colour of its own.
QtObject {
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
    // The symbol before a notice under a setting.
    readonly property int noticeMarkSize: 13
    // The warning mark above an alert's message.
    readonly property int alertMarkSize: 32

    // ---- cards and rows ----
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
    // Between a control's mark (a switch, a radio button) and its title.
    readonly property int controlLabelSpacing: 8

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

    // ---- fonts (pixel sizes) ----
    readonly property int bodyFontSize: 13
    readonly property int captionFontSize: 11
    // Small print beside a setting: a conversion's progress, a warning about the users.
    readonly property int calloutFontSize: 12
    readonly property int headerFontSize: 13
    readonly property int pageTitleFontSize: 20
    readonly property int barTitleFontSize: 17
    readonly property int dialogTitleFontSize: 14
    // The pairing code's digits, each in a cell of its own.
    readonly property int codeFontSize: 22
    readonly property int codeLetterSpacing: 12

    // ---- colours: DovraOS's own, warm paper and slate with a pine accent ----
    readonly property color pageBackground: "#ebe9e3"
    readonly property color cardColor: "#fbfaf7"
    readonly property color dialogColor: "#f7f6f2"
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
    // text: it has the pane's link colour before the first text of the pane is read.
    Component.onCompleted: ApplicationPalette.useLinkColour(link)
}
