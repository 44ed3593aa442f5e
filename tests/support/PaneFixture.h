#pragma once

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

struct DrainPool {
    ~DrainPool() { QThreadPool::globalInstance()->waitForDone(); }
};

// The pane on a demo machine, its main list on screen, driven by reveals as the host sends them.
struct PaneFixture {
    explicit PaneFixture(const std::function<void(Simulated::SimulatedPlatform&)>& prepare = {})
    {
        if (prepare)
            prepare(machine.platform());
        model = std::make_unique<Sentiva::Model>();
        security = std::make_unique<TestSecurityItems>(model.get());
        // Tall enough for every row of the developer-tools page.
        view.loadMainList(model.get(), &security->manager, QSize(720, 1400));
    }
    ~PaneFixture()
    {
        if (view.root())
            view.root()->setVisible(false);
        OpenPanelPresenter::shared().cancel();
        AlertManager::shared().resetForTesting();
    }

    template <typename Service>
    Service* service(const QString& key) const
    {
        return qobject_cast<Service*>(model->privacyProvider()->serviceForElementKey(key));
    }
    // Reveals the key and waits until the page that holds `item` shows and has loaded (time goes
    // on meanwhile, for the half-second pass of an open System Services sheet).
    bool reveal(const QString& key, const QString& item)
    {
        model->revealElement(key);
        return QTest::qWaitFor([&] {
            machine.advance(std::chrono::milliseconds(100));
            return shown(item) && PendingLoads::shared().settled();
        }, 20000);
    }
    // Another pane: the camera's.
    bool revealElsewhere()
    {
        model->revealElement(u"Privacy_Camera"_qs);
        return QTest::qWaitFor([&] {
            return view.find(u"NavigationTitle"_qs)->property("text").toString() == u"Camera"_qs
                   && PendingLoads::shared().settled();
        }, 20000);
    }
    // The item of that name on screen (a page may hold a hidden one of each layout), else the first.
    QQuickItem* onScreen(const QString& name) const
    {
        const QList<QQuickItem*> items = view.findAll(name);
        const auto shown = std::find_if(items.begin(), items.end(), [](const QQuickItem* item) { return item->isVisible(); });
        return shown != items.end() ? *shown : view.find(name);
    }
    bool shown(const QString& name) const
    {
        QQuickItem* item = onScreen(name);
        return item && item->isVisible();
    }
    void click(const QString& name) const
    {
        QQuickItem* item = onScreen(name);
        QVERIFY2(item, qPrintable(name));
        QmlTestView::click(item);
    }
    // Clicks the button once it is there and enabled; true once the item it opens shows.
    bool open(const QString& button, const QString& opens) const
    {
        if (!QTest::qWaitFor([&] { return view.find(button) && view.find(button)->isEnabled(); }))
            return false;
        click(button);
        return QTest::qWaitFor([&] { return shown(opens); });
    }
    // The windows of the pane's own up over it: the platform's prompts and the Widgets dialogs.
    static int windowsUp()
    {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        return int(std::count_if(widgets.begin(), widgets.end(), [](const QWidget* w) { return w->isVisible(); }));
    }
    // What those windows show: the texts of their labels and buttons on screen.
    static QStringList windowTexts()
    {
        QStringList texts;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            for (const QLabel* label : window->findChildren<QLabel*>())
                if (label->isVisible() && label->window() == window)
                    texts.append(label->text());
            for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
                if (button->isVisible() && button->window() == window)
                    texts.append(button->text());
        }
        return texts;
    }
    static bool windowShows(const QString& text) { return windowTexts().contains(text); }
    // Clicks the button titled `text` in a window up over the pane, once it is there and enabled.
    static bool clickInWindow(const QString& text)
    {
        QAbstractButton* found = nullptr;
        const bool there = QTest::qWaitFor([&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
                    if (button->isVisible() && button->isEnabled() && button->window() == window && button->text() == text)
                        found = button;
            return found != nullptr;
        });
        if (there)
            QTest::mouseClick(found, Qt::LeftButton);
        return there;
    }
    // The platform's administrator prompt over the pane's window, on screen.
    bool promptShown()
    {
        const auto* dialog = machine.platform().prompts().dialog(view.window());
        return dialog && dialog->isVisible();
    }
    // What the window shows over the pages: the items of the open popups (and their dimmers).
    int overlaid() const
    {
        int shown = 0;
        for (QQuickItem* item : view.window()->contentItem()->childItems()) {
            if (!item->inherits("QQuickOverlay"))
                continue;
            for (QQuickItem* child : item->childItems())
                shown += child->isVisible() ? 1 : 0;
        }
        return shown;
    }

    TestMachine machine{Simulated::DemoMachine::Content::Demo};
    DrainPool drain;
    std::unique_ptr<Sentiva::Model> model;
    std::unique_ptr<TestSecurityItems> security;
    QmlTestView view;
};