import QtQuick
import Dovra.Look

// A text of the catalogue written in Markdown (strong words, links), drawn as Markdown in the
// pane's ink, wrapped. A screen reader reads its words alone: without the marks around strong
// words, and a link as its words without the address it goes to. Set as plain text, it is read
// as it stands.
Text {
    textFormat: Text.MarkdownText
    wrapMode: Text.Wrap
    color: Theme.textPrimary
    linkColor: Theme.link
    Accessible.role: Accessible.StaticText
    Accessible.name: textFormat !== Text.MarkdownText ? text
                     : text.replace(/\[([^\]]*)\]\([^)]*\)/g, "$1").replace(/(\*\*|__)(.+?)\1/g, "$2")
                           .replace(/([*_])(\S(?:.*?\S)?)\1/g, "$2")
}
