#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The application's palette as the look needs it. Markdown texts take their links' colour from
// the application's palette as they read their text: Theme gives it its link colour before any
// text drawn with the look is read.
class ApplicationPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ApplicationPalette(QObject* parent = nullptr) : QObject(parent) {}

    // Links, visited or not, in `colour` while the window is active and while it is not.
    Q_INVOKABLE void useLinkColour(const QColor& colour) const;
};
