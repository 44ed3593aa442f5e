#pragma once

// The pane on the demo machine as the page and sheet tests drive it: the window tall enough for
// every row of the developer-tools page, a reveal waiting for the item it shows.

#include "DemoPane.h"

// What the page tests use beside the fixture and have always found through this header.
#include "QmlTestView.h"
#include "TestMachine.h"
#include "TestSecurityItems.h"

#include "Platform/Simulated/SimulatedPasswordDialog.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Privacy/Framework/OpenPanelPresenter.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "SentivaModel.h"
#include "Support/AlertManager.h"
#include "Support/PendingLoads.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QQuickItem>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

struct PaneFixture : DemoPane {
    explicit PaneFixture(const std::function<void(Simulated::SimulatedPlatform&)>& prepare = {})
        : DemoPane({.size = QSize(720, 1400), .prepare = prepare})
    {
    }

    // Reveals the key and waits until the page that holds `item` shows and has loaded.
    bool reveal(const QString& key, const QString& item) { return revealShowing(key, item); }
};
