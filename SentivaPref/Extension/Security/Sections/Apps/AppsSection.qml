import QtQuick

// The apps section of the security half: it has no rows yet.
Column {
}
