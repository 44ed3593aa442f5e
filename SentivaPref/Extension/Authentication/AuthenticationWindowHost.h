#pragma once

#include "AuthenticationWindowDispatch.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QWindow;

// The identity of one view that can present administrator authorization. Declare it inside the
// view's root item; it receives every action sent to AuthenticationWindowDispatch while it lives,
// and the view registers it while it is on screen (a host that is destroyed unregisters itself):
//
//     AuthenticationWindowHost { id: authenticationHost }
//     onVisibleChanged: visible ? authenticationHost.registerHost() : authenticationHost.unregisterHost()
//     Component.onCompleted: if (visible) authenticationHost.registerHost()
//
// Hosts are the same host when their ids are equal; each instance has a fresh random id.
class AuthenticationWindowHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString hostId READ hostId CONSTANT)

public:
    explicit AuthenticationWindowHost(QObject* parent = nullptr);
    ~AuthenticationWindowHost() override;

    const QUuid& id() const { return m_id; }
    QString hostId() const { return m_id.toString(QUuid::WithoutBraces); }
    bool operator==(const AuthenticationWindowHost& other) const { return m_id == other.m_id; }

    // The window of the item the host belongs to (its parent item), or null.
    QWindow* window() const;

    Q_INVOKABLE void registerHost();
    // Unregistering also takes away the prompts of the requests this host runs (withdraw()).
    Q_INVOKABLE void unregisterHost();
    // The page that asked through this host went: the prompts of the requests it runs are taken
    // away and the requests answered as cancelled.
    Q_INVOKABLE void withdraw();

    // The view's side of one action: without a window, logs "Missing window!" and leaves the
    // action; otherwise hands it to the dispatcher with this host as requestor.
    void perform(const AuthenticationWindowDispatch::Request& request, QWindow* window);

private:
    const QUuid m_id;
};
