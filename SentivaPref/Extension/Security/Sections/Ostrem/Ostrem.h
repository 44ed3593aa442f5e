#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace Platform {
class DiskEncryptionHandle;
}

// The disk-encryption model of the data volume, one for the pane. It opens the platform's
// disk-encryption service for the data volume off the GUI thread when it is made, and publishes
// the volume's encryption state.
class Ostrem : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enableOstrem READ enableOstrem WRITE setEnableOstrem NOTIFY enableOstremChanged)
    Q_PROPERTY(bool isOn READ isOn NOTIFY isOnChanged)
    Q_PROPERTY(bool isSettingUpVolmar READ isSettingUpVolmar NOTIFY isSettingUpVolmarChanged)

public:
    static Ostrem& shared();
    // A model of its own, set up at once (the pane uses shared()).
    explicit Ostrem(QObject* parent = nullptr);
    ~Ostrem() override;

    // A request to start turning encryption on; the section resets it once it acted on it.
    bool enableOstrem() const { return m_enableOstrem; }
    void setEnableOstrem(bool enable);

    // The data volume's encryption is on, as the service last said (false until it answered).
    bool isOn() const { return m_isOn; }
    // Calls the handler with isOn now, then with every change, on the GUI thread, until the
    // context is destroyed or the connection is broken.
    QMetaObject::Connection observeIsOn(QObject* context, std::function<void(bool)> handler);

    // True until the set-up has opened the service and read the state once.
    bool isSettingUpVolmar() const { return m_isSettingUpVolmar; }

    // Reads the state again, off the GUI thread; isOn follows when the answer arrives.
    QCoro::Task<> refreshStatus();

signals:
    void enableOstremChanged();
    void isOnChanged(bool isOn);
    void isSettingUpVolmarChanged();

private:
    QCoro::Task<> setUp();
    QCoro::Task<> setUpOstremManager();
    void setIsOn(bool on);

    bool m_enableOstrem = false;
    bool m_isOn = false;
    bool m_isSettingUpVolmar = true;
    quint64 m_lastRefresh = 0;  // only the latest refresh's answer is published
    std::shared_ptr<Platform::DiskEncryptionHandle> m_ostremManager;
};
