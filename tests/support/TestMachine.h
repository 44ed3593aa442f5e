#pragma once

#include "Platform/Simulated/DemoMachine.h"
#include "Platform/Simulated/SimulatedClock.h"
#include "Platform/Simulated/SimulatedPlatform.h"

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// A fresh simulated machine in a temporary directory, installed as the platform for the test's
// lifetime, with a manual clock.
class TestMachine {
public:
    // With Content::Large, `largeAppCount` generated apps and their records.
    explicit TestMachine(Simulated::DemoMachine::Content content = Simulated::DemoMachine::Content::Empty,
                         int largeAppCount = 0);
    ~TestMachine();

    QString path() const { return m_dir.path() + QStringLiteral("/machine"); }
    Simulated::SimulatedPlatform& platform() { return *m_platform; }
    void advance(std::chrono::milliseconds by) { m_platform->clock().advance(by); }

    // Runs dovractl on this machine; returns its exit code, with its output in *out.
    int dovractl(const QStringList& args, QString* out = nullptr, QString* err = nullptr) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Simulated::SimulatedPlatform> m_platform;
};
