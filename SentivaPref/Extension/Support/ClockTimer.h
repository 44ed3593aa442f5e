#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Platform {
class Timer;
}

// A timer of views on the platform clock, so that long intervals follow the clock tests advance.
// It fires `triggered` on the GUI thread every `interval` milliseconds while it runs (once, unless
// it repeats).
class ClockTimer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool repeat READ repeat WRITE setRepeat NOTIFY repeatChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

public:
    explicit ClockTimer(QObject* parent = nullptr);
    ~ClockTimer() override;

    int interval() const { return m_interval; }
    void setInterval(int interval);
    bool repeat() const { return m_repeat; }
    void setRepeat(bool repeat);
    bool running() const { return m_running; }
    void setRunning(bool running);

signals:
    void triggered();
    void intervalChanged();
    void repeatChanged();
    void runningChanged();

private:
    // Makes the platform timer anew for the current settings, started while running.
    void remake();
    void start();
    void fire();

    int m_interval = 1000;
    bool m_repeat = false;
    bool m_running = false;
    std::unique_ptr<Platform::Timer> m_timer;
};
