import QtQuick
import Sentiva

// The words over a page's list that say what the page is about: in the secondary colour, in from
// the card's edge as a section's header is, on every page. A catalogue text may hold links.
LinkText {
    color: Theme.textSecondary
    leftPadding: Theme.headerInset
    rightPadding: Theme.headerInset
}
