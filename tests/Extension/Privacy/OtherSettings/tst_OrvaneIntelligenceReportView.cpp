// The Intelligence Report page and the cloud-search page offscreen: the picker over the stored
// duration, the disable prompt, the profile's veto, the description, and the platform's pages.

#include "QmlTestView.h"
#include "TestMachine.h"

#include "Privacy/OtherSettings/CloudSearchReportService.h"
#include "Privacy/OtherSettings/OrvaneIntelligenceReportService.h"
#include "Privacy/OtherSettings/OrvaneIntelligenceReportViewModel.h"
#include "Support/Localization.h"

#include "Platform/Simulated/SimulatedDeviceFacts.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedIntelligenceReport.h"
#include "Platform/Simulated/SimulatedPrompts.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray kOwnerPassword = "owner horse";
// Checking a password is slow by design, and slower on a busy machine.
constexpr int kPasswordCheck = 60000;

struct Fixture {
    TestMachine machine;
    std::unique_ptr<OrvaneIntelligenceReportService> service;
    QmlTestView view;  // the page goes before its service

    explicit Fixture(double stored, bool forbidden = false)
    {
        QString error;
        if (!machine.platform().directory().addUser(u"owner"_qs, u"Owner"_qs, kOwnerPassword, true, &error)
            || !machine.platform().deviceFacts().setFact(u"ConsoleUser"_qs, u"owner"_qs)
            || !machine.platform().intelligenceReport().setEligible(true, &error)
            || !machine.platform().intelligenceReport().setDuration(stored, &error))
            qFatal("cannot set up the machine: %s", qPrintable(error));
        if (forbidden
            && machine.dovractl({u"pref"_qs, u"force"_qs, u"com.orvane.applicationaccess"_qs,
                                 u"allowOrvaneIntelligenceReport"_qs, u"false"_qs})
                   != 0)
            qFatal("cannot force the profile's value");
        service = std::make_unique<OrvaneIntelligenceReportService>();
        QSignalSpy read(service.get(), &OrvaneIntelligenceReportService::durationChanged);
        service->refresh();
        if (read.isEmpty() && !read.wait(10000))
            qFatal("the service did not read the store");
    }
    bool load()
    {
        return view.load(u"Extension/Privacy/OtherSettings/OrvaneIntelligenceReportView.qml"_qs,
                         {{u"model"_qs, QVariant::fromValue<QObject*>(service.get())}});
    }
    QQuickItem* find(const QString& name) const { return view.find(name); }
    bool shown(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    QQuickItem* picker() const { return find(u"OrvaneIntelligenceReportPicker"_qs); }
    void choose(int index)
    {
        picker()->setProperty("currentIndex", index);
        QMetaObject::invokeMethod(picker(), "activated", Q_ARG(int, index));
    }
    bool exportEnabled() const
    {
        QQuickItem* button = find(u"ExportButton"_qs);
        return button && button->isEnabled();
    }
};

} // namespace

class TestOrvaneIntelligenceReportView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadCatalogue(); }

    // Seven days: the picker shows it among the offered values; off asks the owner, then
    // prompts with the duration in force; OK turns the report off and the export with it.
    void pickerAndDisablePrompt()
    {
        Fixture f(604800);
        QVERIFY(f.load());
        QCOMPARE(f.picker()->property("displayText").toString(), u"7 days"_qs);
        // Its label before it, in sentence case as its options and the pane's other labels are.
        QCOMPARE(f.picker()->parentItem()->childItems().first()->property("text").toString(), u"Keep report for"_qs);
        QCOMPARE(f.picker()->property("count").toInt(), 3);
        QVERIFY(f.picker()->isEnabled());
        QVERIFY(f.exportEnabled());
        QVERIFY(!f.shown(u"OrvaneIntelligenceReportProfileNote"_qs));
        QVERIFY(f.find(u"OrvaneIntelligenceReportDescription"_qs)->property("text").toString().contains(u"**"_qs));

        f.machine.platform().prompts().answerNextPrompt(QString(), kOwnerPassword);
        f.choose(2);
        QTRY_VERIFY_WITH_TIMEOUT(f.shown(u"OrvaneIntelligenceReportDisablePromptMessage"_qs), kPasswordCheck);
        QVERIFY(f.find(u"OrvaneIntelligenceReportDisablePromptMessage"_qs)->property("text").toString().contains(u"7 days"_qs));
        QCOMPARE(f.picker()->property("displayText").toString(), u"Off"_qs);

        auto* page = f.view.root()->property("page").value<OrvaneIntelligenceReportViewModel*>();
        QVERIFY(page);
        page->confirmPrompt();
        QTRY_VERIFY(!f.shown(u"OrvaneIntelligenceReportDisablePromptMessage"_qs));
        QTRY_COMPARE(f.machine.platform().intelligenceReport().duration(), 0.0);
        QVERIFY(!f.exportEnabled());
        QCOMPARE(f.picker()->property("displayText").toString(), u"Off"_qs);
    }

    // A profile forbids the report: the picker and the export are disabled, the note stands
    // above the description.
    void forbiddenByProfile()
    {
        Fixture f(604800, /*forbidden*/ true);
        QVERIFY(f.load());
        QVERIFY(!f.picker()->isEnabled());
        QVERIFY(!f.exportEnabled());
        QVERIFY(f.shown(u"OrvaneIntelligenceReportProfileNote"_qs));
        QVERIFY(f.find(u"OrvaneIntelligenceReportProfileNote"_qs)->property("text").toString().contains(u"installed profile"_qs));
    }

    // A committed value outside the offered ones is listed first, in full units.
    void committedValueOutsideTheOffered()
    {
        Fixture f(3600);
        QVERIFY(f.load());
        QCOMPARE(f.picker()->property("count").toInt(), 4);
        QCOMPARE(f.picker()->property("displayText").toString(), u"1 hour"_qs);
        QCOMPARE(f.picker()->property("currentIndex").toInt(), 0);
    }

    void cloudSearchShowsThePlatformPage()
    {
        TestMachine machine;
        QCOMPARE(machine.dovractl({u"report"_qs, u"cloud-search"_qs, u"on"_qs}), 0);
        CloudSearchReportService service;
        QmlTestView view;
        QVERIFY(view.load(u"Extension/Privacy/OtherSettings/CloudSearchReportView.qml"_qs,
                          {{u"model"_qs, QVariant::fromValue<QObject*>(&service)}}));
        QTRY_VERIFY(view.find(u"CloudSearchReportPage"_qs));
        QTRY_VERIFY(view.find(u"CloudSearchReportSwitch"_qs)->property("checked").toBool());
    }
};

QTEST_MAIN(TestOrvaneIntelligenceReportView)
#include "tst_OrvaneIntelligenceReportView.moc"
