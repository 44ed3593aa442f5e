#pragma once

#include "Platform/SettingsHost.h"

#include <QStringList>

// A settings host that records the switches it is asked for and has no window.
class RecordingHost : public Platform::SettingsHost {
public:
    void switchToExtension(const QString& id) override { switches.append(id); }
    QWindow* window() const override { return nullptr; }
    QStringList switches;
};
