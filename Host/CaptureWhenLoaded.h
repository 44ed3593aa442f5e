#pragma once

#include "Platform/SettingsHost.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QTimer>

#include <chrono>

// Writes the item tree and screenshot of what the process shows (the pane with its popups, and
// the sheets and dialogs over it) once the pane says it has loaded and a frame drawn after that
// has reached the window; then finishes with 0 (1 when a file could not be written).
// When the pane has not loaded by the deadline, it says what is still loading on standard error
// and finishes with 1.
class CaptureWhenLoaded : public QObject {
    Q_OBJECT

public:
    struct Files {
        QString tree;        // empty: none
        QString screenshot;  // empty: none
    };

    CaptureWhenLoaded(QQuickWindow* window, Platform::SettingsExtension* extension, Files files,
                      std::chrono::milliseconds deadline, QObject* parent = nullptr);
    ~CaptureWhenLoaded() override;

signals:
    void finished(int status);

private:
    void loadStateChanged();
    void frameSwapped();
    void capture();
    void giveUp();

    QPointer<QQuickWindow> m_window;
    Platform::SettingsExtension* m_extension;
    Files m_files;
    QTimer m_deadline;
    // Moves on every change of the pane's state, so that a frame can tell whether it was begun
    // after the last one.
    quint64 m_epoch = 0;
    quint64 m_frameEpoch = 0;
    bool m_done = false;
};
