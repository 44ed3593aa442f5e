#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

// A quit asked of the process (SIGINT from a terminal, SIGTERM from a session or a test) goes the
// road of the host's own quit, on the GUI thread: `quit` runs once and the application ends as it
// does when its window closes. A second signal ends the process at once. One per process.
class QuitOnSignal : public QObject {
    Q_OBJECT

public:
    explicit QuitOnSignal(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    void received();

    std::function<void()> m_quit;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
