#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class DeviceOwnerAuthenticationWindow;
#include "Ostrem.h"

// What the disk-encryption page decides from its model: which layout it shows, whether its
// control can be used, the notices and the disk line, and the recovery-key request behind the
// device owner's authentication. OstremSection.qml holds one, declared inside the page, and sets
// `shown` while the page is on screen.
//
// The recovery-key sheet the model asks for is shown by the page on screen; when that page goes
// the request ends with it, and one the page cannot present is dropped.
//
// While shown it follows the model's status tick (each tick re-reads the status), answers the
// model's reveal request `enableOstrem` (queued, once per request, once the model has set itself
// up), and hands the page's window to the model and to the engine each time it comes on screen.
// The layout flag and the disk's name are read off the GUI thread once, then while shown whenever
// the model changes or reads the volume again, and when the page comes on screen.
//
// GUI thread only.
class OstremSectionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The Ostrem model the page shows.
    Q_PROPERTY(QObject* ostrem READ ostremObject WRITE setOstremObject NOTIFY ostremChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    // The layout flag and the disk's name have been read once.
    Q_PROPERTY(bool evaluated READ evaluated NOTIFY evaluationChanged)
    // The switch layout (flag on), else the button layout.
    Q_PROPERTY(bool switchLayout READ switchLayout NOTIFY evaluationChanged)
    Q_PROPERTY(QString diskName READ diskName NOTIFY evaluationChanged)
    Q_PROPERTY(QString diskLine READ diskLine NOTIFY stateChanged)
    Q_PROPERTY(bool converting READ converting NOTIFY stateChanged)
    Q_PROPERTY(bool blocked READ blocked NOTIFY stateChanged)
    Q_PROPERTY(bool showsAutomaticLoginNotice READ showsAutomaticLoginNotice NOTIFY stateChanged)
    Q_PROPERTY(QString controlTooltip READ controlTooltip NOTIFY stateChanged)
    Q_PROPERTY(QString toggleButtonTitle READ toggleButtonTitle NOTIFY stateChanged)
    Q_PROPERTY(bool showsRecoveryKeySection READ showsRecoveryKeySection NOTIFY stateChanged)
    Q_PROPERTY(QString recoveryKeyHeader READ recoveryKeyHeader NOTIFY stateChanged)
    Q_PROPERTY(bool showButtonEnabled READ showButtonEnabled NOTIFY stateChanged)
    // The device owner is being asked; the page asks once at a time.
    Q_PROPERTY(bool authenticating READ authenticating NOTIFY stateChanged)

public:
    explicit OstremSectionState(QObject* parent = nullptr);
    ~OstremSectionState() override;

    Ostrem* ostrem() const { return m_ostrem; }
    void setOstrem(Ostrem* ostrem);
    QObject* ostremObject() const;
    void setOstremObject(QObject* ostrem);
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    bool evaluated() const { return m_evaluated; }
    bool switchLayout() const { return m_switchLayout; }
    const QString& diskName() const { return m_diskName; }
    QString diskLine() const;
    bool converting() const;
    bool blocked() const;
    bool showsAutomaticLoginNotice() const;
    QString controlTooltip() const;
    QString toggleButtonTitle() const;
    bool showsRecoveryKeySection() const;
    QString recoveryKeyHeader() const;
    bool showButtonEnabled() const;
    bool authenticating() const { return m_authenticating; }

    // The button layout's button: turning encryption on or off over the engine.
    Q_INVOKABLE void toggleOverEngine();
    // "Show": the device owner authenticates, then the model shows the recovery-key sheet.
    Q_INVOKABLE void showRecoveryKey();
    // Reads the layout flag and the disk's name again (the page does on every model change).
    Q_INVOKABLE void evaluate();

signals:
    void ostremChanged();
    void shownChanged();
    void evaluationChanged();
    void stateChanged();

private slots:
    void modelChanged();

private:
    void connectModel();
    void subscribe();
    void unsubscribe();
    void subscribeToTimer();
    void cameOnScreen();
    void deliverRevealLater();
    void answerReveal();
    void evaluateLater();
    void dropUnpresentableSheet();

    QPointer<Ostrem> m_ostrem;
    bool m_shown = false;
    bool m_evaluated = false;
    bool m_switchLayout = false;
    QString m_diskName;
    bool m_authenticating = false;
    bool m_evaluationQueued = false;
    quint64 m_evaluations = 0;
    QList<QMetaObject::Connection> m_modelConnections;
    QList<QMetaObject::Connection> m_subscriptions;
    QMetaObject::Connection m_tick;
    // One context for every request of this page.
    DeviceOwnerAuthenticationWindow* m_authentication = nullptr;
};
