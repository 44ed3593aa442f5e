#pragma once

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

// The pane's main list on the demo machine, used as a person uses it: rows clicked, keys pressed.

// Waits, last of all, for the work the pane sent to the pool.
struct DrainPool {
    ~DrainPool() { QThreadPool::globalInstance()->waitForDone(); }
};

enum class Region { elsewhere, KH };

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

// The demo machine, with the privacy layout's flag and the region set before the pane is made
// (the list reads the region once), and the list on screen.
struct Rows {
    Rows(bool vyndo, Region region, const std::function<void(Simulated::SimulatedPlatform&)>& prepare = {},
         QSize size = QSize(720, 820))
    {
        if (prepare)
            prepare(machine.platform());
        machine.platform().featureFlags().setEnabled(u"SentivaPref"_qs, u"Vyndo"_qs, vyndo);
        if (region == Region::KH) {
            for (const QStringList& args : {QStringList{u"flag"_qs, u"set"_qs, u"Locavo"_qs, u"Orlavi"_qs, u"on"_qs},
                                            QStringList{u"device"_qs, u"set"_qs, u"RegionCode"_qs, u"KH"_qs},
                                            QStringList{u"location"_qs, u"recorder"_qs, u"set"_qs, u"180"_qs}}) {
                if (machine.dovractl(args) != 0)
                    qFatal("dovractl %s failed", qPrintable(args.join(u' ')));
            }
        }
        model = std::make_unique<Sentiva::Model>();
        model->setSettingsHost(&host);
        security = std::make_unique<TestSecurityItems>(model.get());
        view.loadMainList(model.get(), &security->manager, size);
    }
    ~Rows() { view.root() ? void(view.root()->setVisible(false)) : void(); }

    bool loaded() const
    {
        return model->privacyProvider()->didLoadKonsaServices() && view.find(u"AdvancedButton"_qs)
               && PendingLoads::shared().settled();
    }
    QQuickItem* stack() const { return view.find(u"NavigationStack"_qs); }
    int depth() const { return stack()->property("depth").toInt(); }
    QString title() const { return view.find(u"NavigationTitle"_qs)->property("text").toString(); }
    QQuickWindow* window() const { return view.window(); }
    QQuickItem* focused() const { return view.window()->activeFocusItem(); }
    // Presses Tab until the focus is on the item of that objectName; false after `most` presses.
    bool tabTo(const QString& name, int most = 80) const
    {
        return tabUntil([&](const QQuickItem* item) { return item->objectName() == name; }, most);
    }
    // Presses Tab until the focus is on an item inside `holder`.
    bool tabInto(const QQuickItem* holder, int most = 80) const
    {
        return tabUntil([&](const QQuickItem* item) { return holder->isAncestorOf(item); }, most);
    }
    // Opens the page of a row by the keys, as a person does: Tab to the row, then Space; whether
    // the page came.
    bool openByKeys(const QString& row) const
    {
        window()->requestActivate();
        if (!tabTo(row))
            return false;
        QTest::keyClick(window(), Qt::Key_Space);
        return QTest::qWaitFor([this] { return depth() == 2; }, TestWaits::kLimit);
    }
    bool tabUntil(const std::function<bool(const QQuickItem*)>& reached, int most) const
    {
        for (int presses = 0; presses < most; ++presses) {
            QTest::keyClick(window(), Qt::Key_Tab);
            if (focused() && reached(focused()))
                return true;
        }
        return false;
    }

    // The rows the form shows, top to bottom, the footer's button last.
    QList<QQuickItem*> shownRows() const
    {
        QList<QQuickItem*> rows;
        collectRows(view.find(u"MainSettingsContent"_qs), rows);
        return rows;
    }
    static void collectRows(QQuickItem* item, QList<QQuickItem*>& rows)
    {
        if (!item->isVisible())
            return;
        if (item->objectName().endsWith(u"_Navigator"_qs) || item->objectName() == u"AdvancedButton"_qs)
            rows.append(item);
        for (QQuickItem* child : item->childItems())
            collectRows(child, rows);
    }
    // Scrolls the form until the row is on screen, and waits as a person does until the scroll
    // bar that came with the move has faded out again.
    bool scrollTo(QQuickItem* row) const
    {
        QQuickItem* form = view.find(u"MainSettingsForm"_qs);
        QQuickItem* content = view.find(u"MainSettingsContent"_qs);
        const qreal y = row->mapToItem(content, QPointF()).y() + content->y();
        const qreal most = qMax(0.0, form->property("contentHeight").toReal() - form->height());
        form->setProperty("contentY", qBound(0.0, y - form->height() / 3, most));
        QQuickItem* bar = nullptr;
        for (QQuickItem* child : form->childItems())
            bar = child->inherits("QQuickScrollBar") ? child : bar;
        if (!bar)
            return true;
        // Its fade: inactive, and the opacity holding still over a frame or two.
        qreal last = -1;
        return QTest::qWaitFor([&] {
            const qreal now = bar->opacity();
            const bool still = !bar->property("active").toBool() && now == last;
            last = now;
            if (!still)
                QTest::qWait(40);
            return still;
        });
    }

    TestMachine machine{Simulated::DemoMachine::Content::Demo};
    DrainPool drain;
    RecordingHost host;  // no row of the demo machine switches to another extension
    std::unique_ptr<Sentiva::Model> model;
    std::unique_ptr<TestSecurityItems> security;
    QmlTestView view;
};
