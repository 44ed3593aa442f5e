#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The look of the application's Widgets windows (the disk-encryption sheets and alerts): a style
// sheet made from Theme's values, the one place where such a window takes its faces, colours,
// fields and buttons from, and the room it keeps from the edges of the window it stands over.
// Theme hands itself over as it is made; until then there is no style sheet and the windows
// keep the toolkit's own look. GUI thread only.
//
// A label that says what went wrong has the property "problem" set: it is drawn in the colour of
// destructive words.
class WidgetStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit WidgetStyle(QObject* parent = nullptr) : QObject(parent) {}

    // Makes the style sheet from the theme's values.
    Q_INVOKABLE void useTheme(QObject* theme) const;

    static QString styleSheet();
    // The page margin: the room a window keeps from either edge of the window it stands over.
    static int windowMargin();
};
