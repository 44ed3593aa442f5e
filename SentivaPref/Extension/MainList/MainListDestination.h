#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

// What the navigation stack shows for one value of the navigation path: a page (QML file and
// the model it shows), its title and its history type. An empty destination has no page and
// no title.
struct MainListDestination {
    Q_GADGET
    Q_PROPERTY(QUrl source MEMBER source)
    Q_PROPERTY(QObject* model READ modelObject)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString historyType MEMBER historyType)
    Q_PROPERTY(bool isEmpty READ isEmpty)

public:
    QUrl source;
    QPointer<QObject> model;
    QString title;
    QString historyType;

    QObject* modelObject() const { return model.data(); }
    bool isEmpty() const { return source.isEmpty(); }
    // A page pushed as a value of the navigation path is the same page while these are.
    bool operator==(const MainListDestination& other) const
    {
        return source == other.source && model == other.model && title == other.title && historyType == other.historyType;
    }
};
