#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

// A service's page as the navigation stack pushes it: the QML file and the model it shows.
// An empty view has no source.
struct ServiceContentView {
    Q_GADGET
    Q_PROPERTY(QUrl source MEMBER source)
    Q_PROPERTY(QObject* model READ modelObject)
    Q_PROPERTY(bool isEmpty READ isEmpty)

public:
    QUrl source;
    QPointer<QObject> model;

    QObject* modelObject() const { return model.data(); }
    bool isEmpty() const { return source.isEmpty(); }
};
