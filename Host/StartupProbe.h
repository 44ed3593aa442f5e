#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <atomic>

// Start-up measurement for the benchmarks. Prints "first-frame MS" (milliseconds since main) once
// a frame that shows the main list's service rows has reached the window; frames drawn before the
// rows exist do not count.
class StartupProbe : public QObject {
    Q_OBJECT

public:
    StartupProbe(QQuickWindow* window, QElapsedTimer sinceMain, QObject* parent = nullptr);

    // Milliseconds since main.
    double elapsed() const { return double(m_sinceMain.nsecsElapsed()) / 1e6; }
    // The process's resident memory in kilobytes, or -1 when it cannot be read.
    static qint64 residentKilobytes();
    bool rowsShown() const { return m_printed; }

signals:
    // On the frame that first showed the rows, after its line was printed.
    void firstFrame();

private:
    void frameSwapped();

    QPointer<QQuickWindow> m_window;
    QElapsedTimer m_sinceMain;
    std::atomic_bool m_rowsInFrame = false;
    bool m_printed = false;
};
