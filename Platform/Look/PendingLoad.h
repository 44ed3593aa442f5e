#pragma once

#include "PendingLoads.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A page's share in PendingLoads: holds a load of `what` while `active` is true and the page
// lives. `PendingLoad { what: "Camera page"; active: !service.appListIsReady }`
class PendingLoad : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString what READ what WRITE setWhat NOTIFY whatChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit PendingLoad(QObject* parent = nullptr) : QObject(parent) {}

    const QString& what() const { return m_what; }
    void setWhat(const QString& what);
    bool active() const { return m_active; }
    void setActive(bool active);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void whatChanged();
    void activeChanged();

private:
    void update();

    QString m_what;
    bool m_active = true;
    bool m_complete = false;
    PendingLoads::Token m_token;
};
