// The machine's stored preferences, device facts, apps and consent database, damaged every way a
// file can be (the shared test is in tests/support/DamagedMachine.cpp).

#include "DamagedMachine.h"
#include "TestShards.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

// Runs the shared damage test over the five stores named to the base constructor, and adds one
// case of its own: a consent database that another connection holds locked. That case takes the
// lock, sees the listing fail, releases the lock and sees the same listing succeed.
class TestDamagedAppsAndConsents : public DamagedMachineTest {
    Q_OBJECT

public:
    TestDamagedAppsAndConsents()
        : DamagedMachineTest({u"defaults domain"_qs, u"device facts"_qs, u"running apps"_qs, u"app information"_qs,
                              u"consent database"_qs})
    {
    }

private slots:
    void lockedDatabaseIsAnError()
    {
        const QString machine = freshMachine(u"locked"_qs);
        sqlite3* holder = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(machine + u"/konsa.db"_qs).constData(), &holder), SQLITE_OK);
        // The DELETE matches no row, as WHERE 0 is false, so the statements lock the database and
        // change no data.
        QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM consents WHERE 0;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QString err;
        QCOMPARE(runDovractl(machine, {u"konsa"_qs, u"list"_qs}, &err), 1);
        QVERIFY2(err.contains(u"database is locked"_qs) && err.count(u'\n') == 1, qPrintable(err));
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        // With locking_mode=EXCLUSIVE a connection keeps its file lock after COMMIT; closing it
        // lets the next listing in.
        sqlite3_close(holder);
        QCOMPARE(runDovractl(machine, {u"konsa"_qs, u"list"_qs}, &err), 0);
    }

};

SENTIVA_SHARDED_TEST_MAIN(TestDamagedAppsAndConsents)
#include "tst_DamagedAppsAndConsents.moc"
