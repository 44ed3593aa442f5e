// The main list on a machine with many apps: making the pane and loading its counts leave the
// apps' bundles to background threads, the counts are those of the records, and a service's rows
// are made once its page opens.

#include "QmlTestView.h"
#include "TestMachine.h"
#include "TestSecurityItems.h"

#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/Framework/AppListModel.h"
#include "Privacy/Framework/Hierarchy/RowDescription.h"
#include "Privacy/Framework/PrivacyService.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "SentivaModel.h"
#include "Support/PendingLoads.h"

#include <QFile>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {

constexpr int kApps = 300;

struct DrainPool {
    ~DrainPool() { QThreadPool::globalInstance()->waitForDone(); }
};

} // namespace

class TestMainListOnManyApps : public QObject {
    Q_OBJECT

private slots:
    void paneReadsNoBundleOnTheGuiThread()
    {
        TestMachine machine{Simulated::DemoMachine::Content::Large, kApps};
        // As on a machine whose apps changed behind the index: finding any app by its identifier
        // means reading every bundle.
        QVERIFY(QFile::remove(machine.platform().machine().applicationIndexFile()));
        DrainPool drain;
        const Simulated::SimulatedWorkspace& workspace = machine.platform().workspace();

        auto model = std::make_unique<Sentiva::Model>();
        auto security = std::make_unique<TestSecurityItems>(model.get());
        QmlTestView view;
        view.load(u"Extension/MainList/MainSettingsList.qml"_qs,
                  {{u"model"_qs, QVariant::fromValue<QObject*>(model.get())},
                   {u"securityItemsManager"_qs, QVariant::fromValue<QObject*>(&security->manager)}});
        PrivacyServicesProvider* provider = model->privacyProvider();
        QTRY_VERIFY_WITH_TIMEOUT(provider->didLoadKonsaServices() && view.find(u"Camera_Navigator"_qs), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(PendingLoads::shared().settled(), 120000);

        QCOMPARE(workspace.infoReadsOnGuiThread(), 0u);
        // The seed grants the camera to every app but each fifth; a fourth of the apps are
        // recorded by path, the others by bundle identifier.
        QCOMPARE(provider->serviceWithID(u"CAMERA"_qs)->labeledContent(), std::optional<QString>(u"240"_qs));

        // The counts come from the records alone: no service has made a row or a tree item for
        // its apps before its page opens.
        const auto madeRows = [provider] {
            qsizetype rows = 0;
            for (const PrivacyService* service : provider->services())
                rows += service->findChildren<ApplicationItem*>().size() + service->findChildren<RowDescription*>().size();
            return rows;
        };
        QCOMPARE(madeRows(), 0);
        // Opening the camera's page makes the camera's rows, and only those.
        auto* camera = provider->serviceWithID(u"CAMERA"_qs);
        QmlTestView::click(view.find(u"Camera_Navigator"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(camera->appListModel()->count(), kApps, 60000);
        QVERIFY(camera->appListIsReady());
        QCOMPARE(madeRows(), camera->findChildren<ApplicationItem*>().size());
        view.root()->setVisible(false);
    }
};

QTEST_MAIN(TestMainListOnManyApps)
#include "tst_MainListOnManyApps.moc"
