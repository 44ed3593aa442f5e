// Feature flags, signposts and application icons and names.

#include "LogCapture.h"
#include "MachineLayout.h"
#include "TestMachine.h"

#include "Support/FSUtil.h"
#include "Support/FeatureFlags.h"
#include "Platform/IconService.h"
#include "Platform/PropertyList.h"
#include "Platform/Simulated/Bundles.h"
#include "Platform/Simulated/SimulatedFeatureFlags.h"
#include "Support/SecurityLog.h"

#include <QLoggingCategory>
#include <QTest>

class TestPaneServices : public QObject {
    Q_OBJECT

private slots:
    // The domain and feature strings are the keys under which a flag is stored. A misspelt key
    // would not fail loudly, since a flag that was never set simply reads as off, so each pair is
    // written out here. The feature name can differ from the enumerator, as for remoteDesktop and
    // pasteboardAccess.
    void featureFlagKeys_data()
    {
        QTest::addColumn<FeatureFlags>("flag");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("feature");
        QTest::newRow("remoteDesktop") << FeatureFlags::remoteDesktop << u"Quennet"_qs << u"ScreenCaptureAlert"_qs;
        QTest::newRow("pairingInterface") << FeatureFlags::pairingInterface << u"SentivaPref"_qs << u"pairingInterface"_qs;
        QTest::newRow("Vyndo") << FeatureFlags::Vyndo << u"SentivaPref"_qs << u"Vyndo"_qs;
        QTest::newRow("pasteboardAccess") << FeatureFlags::pasteboardAccess << u"Basiva"_qs << u"BasivaPasteboardVerification"_qs;
        QTest::newRow("ExtollaExtensibleEnablement") << FeatureFlags::ExtollaExtensibleEnablement << u"Extolla"_qs << u"extensible_enablement"_qs;
        QTest::newRow("orlavi") << FeatureFlags::orlavi << u"Locavo"_qs << u"Orlavi"_qs;
        QTest::newRow("ruvello") << FeatureFlags::ruvello << u"Telvaro"_qs << u"Ruvello"_qs;
        QTest::newRow("ostremByDefault") << FeatureFlags::ostremByDefault << u"Onvella"_qs << u"ostrem_by_default"_qs;
        QTest::newRow("ferrolet") << FeatureFlags::ferrolet << u"Updrell"_qs << u"Ferrolet"_qs;
    }

    void featureFlagKeys()
    {
        QFETCH(FeatureFlags, flag);
        QFETCH(QString, domain);
        QFETCH(QString, feature);
        QCOMPARE(FeatureFlag::domain(flag), domain);
        QCOMPARE(FeatureFlag::feature(flag), feature);

        TestMachine machine;
        // Nothing has been set on the new machine, and an unset flag counts as off.
        QVERIFY(!FeatureFlag::isEnabled(flag));
        // Set with the strings from the table rather than those FeatureFlag returns, so the lookup
        // is checked against the written-out keys.
        machine.platform().featureFlags().setEnabled(domain, feature, true);
        QVERIFY(FeatureFlag::isEnabled(flag));  // asked again, answered afresh
    }

    void signposts()
    {
        LogCapture log;
        // The id appears in the log in hexadecimal, hence base 16.
        const QString id = QString::number(SecurityLog::kExclusiveId, 16);
        SecurityLog::shared().signpostEvent(SecurityLog::SignpostType::paneLoadStart, QString());
        QVERIFY(log.contains(u"signpost event \"Pane load start\" id=%1: "_qs.arg(id)));

        // Starting an interval logs its begin line and returns the function that ends it. That
        // function may be called again, but the interval ends only once: the second call is logged
        // as an error.
        auto end = SecurityLog::shared().beginInterval(SecurityLog::SignpostType::konsaServicesLoad, QString());
        end(u"loadKonsaServices done"_qs);
        end(u"again"_qs);
        QVERIFY(log.contains(u"signpost begin \"Load Konsa Services\" id=%1: "_qs.arg(id)));
        QVERIFY(log.contains(u"signpost end \"Load Konsa Services\" id=%1: loadKonsaServices done"_qs.arg(id)));
        QVERIFY(log.contains(u"signpost end \"Load Konsa Services\" id=%1: [Error] Interval already ended"_qs.arg(id)));

        // Disabled: nothing is emitted, but the interval still closes.
        log.clear();
        // Rules are process-wide. They are lifted again below, before the late call, because its
        // error line has to reach the log.
        QLoggingCategory::setFilterRules(u"com.orvane.zemvar.sentiva.settings pane.info=false"_qs);
        auto quiet = SecurityLog::shared().beginInterval(SecurityLog::SignpostType::konsaServicesLoad, u"m"_qs);
        quiet(u"done"_qs);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(log.entries().isEmpty());
        // The earlier call to quiet() logged nothing, so this error is the proof that it did close
        // the interval.
        quiet(u"late"_qs);
        QVERIFY(log.contains(u"signpost end \"Load Konsa Services\" id=%1: [Error] Interval already ended"_qs.arg(id)));
    }

    void displayNames()
    {
        TestMachine machine;
        const QString root = machine.path() + u"/files"_qs;
        QDir().mkpath(root);
        // An application: named by the file manager even with a display-name entry.
        const QString app = root + u"/Painter.app"_qs;
        QVERIFY(Simulated::Bundles::createApplication(app, u"com.painter"_qs, u"Painter"_qs));
        // The existing property list is read, extended and written back, so the entries that make
        // the bundle an application are kept.
        QVariantMap info = Simulated::Bundles::info(app).value();
        info.insert(Platform::Bundle::kDisplayNameKey, u"Fancy Painter"_qs);
        Platform::PropertyList::writeFile(Simulated::Bundles::infoPlistPath(app), info);
        // The added "Fancy Painter" must be ignored for an application.
        QCOMPARE(FSUtil::displayName(app), u"Painter"_qs);

        // A bundle that is no application: its display-name entry, if it is text.
        const QString plugin = root + u"/Filter.dvplug"_qs;
        // The Contents directory is made by hand because this bundle does not come from
        // createApplication(); the property list is written into it later.
        QDir().mkpath(plugin + u"/Contents"_qs);
        // There is no property list yet, so the name comes from the file name without its
        // extension: Filter.dvplug gives "Filter".
        QCOMPARE(FSUtil::displayName(plugin), u"Filter"_qs);
        Platform::PropertyList::writeFile(Simulated::Bundles::infoPlistPath(plugin),
                                          QVariantMap{{Platform::Bundle::kDisplayNameKey, u"Photo Filter"_qs}});
        QCOMPARE(FSUtil::displayName(plugin), u"Photo Filter"_qs);
        // A number is not accepted as a name: the result must be "Filter" again, not "7".
        Platform::PropertyList::writeFile(Simulated::Bundles::infoPlistPath(plugin),
                                          QVariantMap{{Platform::Bundle::kDisplayNameKey, qint64(7)}});
        QCOMPARE(FSUtil::displayName(plugin), u"Filter"_qs);

        // A plain tool, and one whose name merely ends in "app".
        QFile tool(root + u"/mytool"_qs);
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.close();
        QCOMPARE(FSUtil::displayName(tool.fileName()), u"mytool"_qs);
        // The path does not exist, and the name still comes back whole. Only a real ".app"
        // extension may be cut off, not the last letters of "webapp".
        QCOMPARE(FSUtil::displayName(root + u"/missing-webapp"_qs), u"missing-webapp"_qs);
    }

    void iconOfMissingPathIsGeneric()
    {
        TestMachine machine;
        // The reference image is asked for at 32, the same size as the icons below. With different
        // sizes the images would differ for that reason alone, and the last check would prove
        // nothing.
        const QImage generic = Platform::icons().iconForContentType(u"com.orvane.application-bundle"_qs, 32);
        QCOMPARE(FSUtil::icon(u"/no/such/App.app"_qs, 32), generic);
        const QString app = MachineLayout::app(u"Own"_qs, machine.path());
        QVERIFY(Simulated::Bundles::createApplication(app, u"com.own"_qs, u"Own"_qs));
        // An existing application must get an icon of its own, which shows that the generic one
        // above was a fallback and not the answer for every path.
        QVERIFY(FSUtil::icon(app, 32) != generic);
    }
};

QTEST_MAIN(TestPaneServices)
#include "tst_PaneServices.moc"
