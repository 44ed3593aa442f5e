#pragma once

#include "Platform/SettingsHost.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

// The host object the pane holds: owns nothing but answers for the window and the
// switch-to-extension request, which it prints.
class HostController final : public Platform::SettingsHost {
public:
    explicit HostController(QQuickWindow* window) : m_window(window) {}
    void switchToExtension(const QString& extensionIdentifier) override;
    QWindow* window() const override { return m_window; }

private:
    QPointer<QQuickWindow> m_window;
};
