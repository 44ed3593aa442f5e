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

    // Seeds a machine at `path` as `dovractl seed` would, with the hashes of a test machine (the
    // least work: a test signs in again and again); false with the reason, in *error or else in
    // a warning.
    static bool seed(const QString& path, Simulated::DemoMachine::Content content, int largeAppCount = 0,
                     QString* error = nullptr);

    // Stores a value in the entry of the user `name` in users.plist of the machine at `machine`,
    // as another process may write it, with no check of its kind; false when the file cannot be
    // read or written or holds no such user.
    static bool setUserValue(const QString& machine, const QString& name, const QString& key, const QVariant& value);

    // Runs dovractl on this machine; returns its exit code, with its output in *out.
    int dovractl(const QStringList& args, QString* out = nullptr, QString* err = nullptr) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Simulated::SimulatedPlatform> m_platform;
};
