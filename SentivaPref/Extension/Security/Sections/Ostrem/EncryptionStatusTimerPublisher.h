#pragma once

#include <QObject>

#include <chrono>
#include <memory>

namespace Platform {
class Timer;
}

// The disk-encryption status tick: every 3.0 s on the platform clock, on the GUI thread, while it
// is connected. The page listens to it and re-reads the status on every tick.
class EncryptionStatusTimerPublisher : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ isConnected NOTIFY connectedChanged)

public:
    static constexpr std::chrono::milliseconds kInterval{3000};

    explicit EncryptionStatusTimerPublisher(QObject* parent = nullptr);
    ~EncryptionStatusTimerPublisher() override;

    bool isConnected() const { return bool(m_timer); }
    // Starts the ticks (once).
    void connectTimer();
    // Stops them for good.
    void cancel();

signals:
    void tick();
    void connectedChanged();

private:
    std::unique_ptr<Platform::Timer> m_timer;
};
