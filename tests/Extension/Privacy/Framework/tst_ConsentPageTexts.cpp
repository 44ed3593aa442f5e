// The shipped English catalogue against what the services of the bundle's service list ask of
// it: every service's name, the texts of its page and, where a change offers to quit the app,
// the quit prompt's titles. Keys made at run time (a service's key and a suffix) are the ones
// nothing else checks.

#include "QmlTestView.h"
#include "TestMachine.h"

#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/ConsentPanes/KonsaAuthService.h"
#include "Privacy/ConsentPanes/KonsaServiceAudioCapture.h"
#include "Privacy/ConsentPanes/KonsaServiceScreenCapture.h"
#include "Privacy/ConsentPanes/PrivacyRecordingService.h"
#include "Privacy/Framework/KonsaService.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/KonsaWrites.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Support/Localization.h"

#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

// The keys a service's name, page and quit prompt ask for.
QStringList keysOf(const PrivacyService& service)
{
    const QString key = service.nameLocKey();
    QStringList keys{key};
    const auto quitTitles = [&] { keys << key + u"_QUIT_ALLOW_TITLE"_qs << key + u"_QUIT_REVOKE_TITLE"_qs; };
    if (qobject_cast<const KonsaAuthService*>(&service)) {
        // Its rows offer to quit the app after every change.
        keys << key + u"_SUMMARY"_qs << key + u"_EMPTY_APP_LIST"_qs;
        quitTitles();
    } else if (const auto* konsa = qobject_cast<const KonsaService*>(&service)) {
        keys << key + u"_SUMMARY"_qs;
        if (!konsa->supportsAddDeleteAction())
            keys << key + u"_EMPTY_APP_LIST"_qs;
        if (konsa->usesSectionLayout())
            keys << key + u"_HEADER"_qs;
        if (konsa->promptToQuitRunningApps())
            quitTitles();
    } else if (const auto* recording = qobject_cast<const PrivacyRecordingService*>(&service)) {
        // Its page is the pages of the two services it holds.
        keys << keysOf(*recording->screenCaptureService()) << keysOf(*recording->audioCaptureService());
    }
    return keys;
}

} // namespace

class TestConsentPageTexts : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    QTranslator catalogue;

private slots:
    void initTestCase()
    {
        QVERIFY(catalogue.load(bundleResourcePath(u"sentiva_en.qm"_qs)));
        loadCatalogue();
        machine = std::make_unique<TestMachine>();
        QTRY_VERIFY(PrivacyServicesProvider::shared().didLoadKonsaServices());
    }

    void cleanupTestCase() { machine.reset(); }

    void everyKeyHasAnEnglishText_data()
    {
        QTest::addColumn<QStringList>("keys");
        const QList<PrivacyService*>& services = PrivacyServicesProvider::shared().services();
        QVERIFY(services.size() > 10);
        for (const PrivacyService* service : services)
            QTest::newRow(qPrintable(service->nameLocKey())) << keysOf(*service);
    }

    void everyKeyHasAnEnglishText()
    {
        QFETCH(QStringList, keys);
        QStringList missing;
        for (const QString& key : std::as_const(keys)) {
            if (catalogue.translate(nullptr, key.toUtf8().constData()).isEmpty())
                missing << key;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", "_qs)));
        // One wording for a kind of text: an empty list says no app has asked, and the pages
        // speak of apps, never of applications.
        static const QRegularExpression emptyList(u"^No app has asked to .+ yet\\.$"_qs);
        for (const QString& key : std::as_const(keys)) {
            const QString text = catalogue.translate(nullptr, key.toUtf8().constData());
            if (key.endsWith(u"_EMPTY_APP_LIST"_qs))
                QVERIFY2(emptyList.match(text).hasMatch(), qPrintable(key + u": "_qs + text));
            QVERIFY2(!text.contains(u"application"_qs, Qt::CaseInsensitive), qPrintable(key + u": "_qs + text));
        }
    }

    // Texts whose keys are the sentences themselves: the camera's plug-in warning and the
    // privacy-indicator section.
    void sentenceKeysHaveTheirTexts()
    {
        for (const char* key : {"%1 When using your camera with an unsupported plugin, the camera privacy indicator will not "
                                "be displayed in the menu bar.",
                                "Privacy Indicators",
                                "Show privacy indicators for camera and microphone on external displays that are in full "
                                "screen."})
            QCOMPARE(catalogue.translate(nullptr, key), QString::fromUtf8(key));
    }

    // What a user meets first: the empty camera page, and the quit prompt after a change.
    void emptyPageAndQuitPromptReadAsEnglish()
    {
        auto* camera = qobject_cast<KonsaService*>(PrivacyServicesProvider::shared().serviceWithID(u"CAMERA"_qs));
        QVERIFY(camera);
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/Framework/KonsaServiceView.qml"_qs, {{u"model"_qs, QVariant::fromValue(camera)}}));
        QTRY_VERIFY(view.find(u"emptyAppList"_qs));
        QCOMPARE(view.find(u"emptyAppList"_qs)->property("text").toString(),
                 u"No app has asked to use the camera yet."_qs);

        const QString path = machine->platform().workspace().installApplication(u"com.quits.app"_qs, u"Quitter"_qs);
        machine->platform().workspace().launchApplication(u"com.quits.app"_qs);
        const auto prompt = KonsaWrites::quitRunningApplication(u"com.quits.app"_qs, false, path, u"CAMERA"_qs);
        QVERIFY(prompt);
        QCOMPARE(prompt->localizedTitle, std::optional<QString>(u"“Quitter” can keep using the camera until it quits"_qs));
    }
};

QTEST_MAIN(TestConsentPageTexts)
#include "tst_ConsentPageTexts.moc"
