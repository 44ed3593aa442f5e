// The platform's sensitive-content settings page, reached from the pane's main list: its switch
// writes off the GUI thread, and a change that cannot be stored is said on the page.

#include "FileBytes.h"
#include "MainListRows.h"

#include "Platform/Simulated/SimulatedSensitiveContentPreferences.h"

#include <QRegularExpression>
#include <QTest>

class TestSensitiveContentPage : public QObject {
    Q_OBJECT

private slots:
    // Another process holds the settings' file locked: the switch shows the change while it is
    // written, the window goes on meanwhile, and once the write gives up the page says why and
    // the switch shows what is stored. With the lock gone, the change is taken.
    void aChangeThatCannotBeStoredIsSaid()
    {
        Rows f(true, Region::elsewhere);
        QTRY_VERIFY_WITH_TIMEOUT(f.loaded(), 20000);
        Simulated::SimulatedSensitiveContentPreferences& preferences = f.machine.platform().sensitiveContent();
        QQuickItem* row = f.view.find(u"Sensitive Content Warning_Navigator"_qs);
        QVERIFY(row && f.scrollTo(row));
        QmlTestView::click(row);
        QTRY_COMPARE(f.depth(), 2);
        QQuickItem* toggle = nullptr;
        QTRY_VERIFY((toggle = f.view.find(u"SensitiveContentSwitch"_qs)) && toggle->isVisible());
        QVERIFY(toggle->property("checked").toBool());

        // A lock its writer left empty: a change waits for it in vain (FileLock::kWaitMs).
        const QString lock = preferences.stateFile() + u".lock"_qs;
        QVERIFY(FileBytes::write(lock, QByteArray()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^cannot change .*: its lock .* names no process"_qs));
        QmlTestView::click(toggle);
        QVERIFY(!toggle->property("checked").toBool());
        auto* page = f.stack()->property("currentItem").value<QQuickItem*>();
        auto* alert = page ? page->findChild<QObject*>(u"SensitiveContentWriteFailure"_qs) : nullptr;
        QVERIFY(alert);
        QVERIFY(!alert->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(alert->property("opened").toBool(), 20000);
        const QString said = f.view.find(u"SensitiveContentWriteFailureMessage"_qs)->property("text").toString();
        QVERIFY2(said.contains(lock + u" names no process"_qs), qPrintable(said));
        QVERIFY(toggle->property("checked").toBool());
        QVERIFY(preferences.enabled());

        QmlTestView::click(f.view.find(u"SensitiveContentWriteFailureOK"_qs));
        QTRY_VERIFY(!alert->property("visible").toBool());
        QVERIFY(QFile::remove(lock));
        QmlTestView::click(toggle);
        QTRY_VERIFY(!preferences.enabled());
        QTRY_VERIFY(!toggle->property("checked").toBool());
        QVERIFY(!alert->property("visible").toBool());
    }
};

QTEST_MAIN(TestSensitiveContentPage)
#include "tst_SensitiveContentPage.moc"
