#pragma once

// The pane's main list on the demo machine, used as a person uses it: rows clicked, keys pressed.

#include "DemoPane.h"

// What the list tests use beside the fixture and have always found through this header.
#include "MachineLayout.h"
#include "QmlTestView.h"
#include "RecordingHost.h"
#include "TestMachine.h"
#include "TestSecurityItems.h"

#include "Platform/LocationService.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Platform/Simulated/SimulatedLocationService.h"
#include "Platform/Simulated/SimulatedPlatform.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Support/PendingLoads.h"
#include "SentivaModel.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <memory>

inline const QByteArray kOwnerPassword = "owner horse";
// Checking a password is slow by design, and slower on a busy machine.
inline constexpr int kPasswordCheck = 60000;

inline const QByteArray kAdminPassword = "admin horse";
// An administrator to answer the pane's prompts.
inline void addAdmin(Simulated::SimulatedPlatform& p)
{
    QString error;
    QVERIFY2(p.directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error), qPrintable(error));
}

// More location clients than a window shows, "Waypoint 00" … "Waypoint NN", each allowed.
inline void addLocationApps(Simulated::SimulatedPlatform& p, int count)
{
    for (int n = 0; n < count; ++n) {
        const QString name = u"Waypoint %1"_qs.arg(n, 2, 10, QLatin1Char('0'));
        QVERIFY(p.location().addClient(u"com.waypoint.app%1"_qs.arg(n), MachineLayout::app(name, p.machine().root()),
                                       Platform::LocationService::kEntityClassApp, true));
    }
}

// The demo machine with the privacy layout's flag and the region as given, the host recording
// the switches, and the list on screen.
struct Rows : DemoPane {
    Rows(bool vyndo, Region region, const std::function<void(Simulated::SimulatedPlatform&)>& prepare = {},
         QSize size = QSize(720, 820))
        : DemoPane({.size = size,
                    .flags = {{u"SentivaPref"_qs, u"Vyndo"_qs, vyndo}},
                    .region = region,
                    .host = true,
                    .prepare = prepare})
    {
    }
};
