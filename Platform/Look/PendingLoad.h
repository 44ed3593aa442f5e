#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

// A view's share in what the application is still loading: holds a load of `what` while `active`
// is true and the view lives. `PendingLoad { what: "Camera page"; active: !service.appListIsReady }`
//
// Where the loads go is the application's: it sets a tracker once, before its views are made (the
// pane hands them to its PendingLoads). Without one, a load is held by nobody.
class PendingLoad : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString what READ what WRITE setWhat NOTIFY whatChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    // A load lasts while a copy of its token is held; it may be dropped on any thread.
    using Token = std::shared_ptr<void>;
    // Begins a load of `what`. GUI thread.
    using Tracker = std::function<Token(const QString& what)>;
    static void setTracker(Tracker tracker);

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
    Token m_token;
};
