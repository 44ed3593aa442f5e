#pragma once

#include "TestMachine.h"

#include "Platform/Simulated/SimulatedAssessmentService.h"
#include "Platform/Simulated/SimulatedClock.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// Helpers of the app-sources tests: items to block, rejections, an administrator to authorize.
namespace TestAppSources {

inline const QByteArray kAdminPassword = "correct horse";

// Adds the administrator "admin" with kAdminPassword.
inline void addAdministrator(TestMachine& machine)
{
    QString error;
    QVERIFY2(machine.platform().directory().addUser(QStringLiteral("admin"), QStringLiteral("Admin"), kAdminPassword, true, &error),
             qPrintable(error));
}

// A file at that name under the machine's Downloads folder, made for the test; its path.
inline QString makeItem(const TestMachine& machine, const QString& name)
{
    const QString path = machine.path() + QStringLiteral("/Downloads/") + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) ? path : QString();
}

// What the assessment daemon does when it refuses the item (`ageSeconds` ago).
inline Simulated::SimulatedAssessmentService::Rejection rejection(TestMachine& machine, const QString& path,
                                                                  qint64 ageSeconds = 0)
{
    Simulated::SimulatedAssessmentService::Rejection rejection;
    rejection.path = path;
    rejection.timestamp = machine.platform().clock().now().addSecs(-ageSeconds);
    return rejection;
}

inline void reject(TestMachine& machine, const Simulated::SimulatedAssessmentService::Rejection& rejection)
{
    QString error;
    QVERIFY2(machine.platform().assessment().recordRejection(rejection, &error), qPrintable(error));
}

} // namespace TestAppSources
