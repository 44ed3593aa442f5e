// The machine's users, their password policy, feature flags and forced preferences, damaged every
// way a file can be (the shared test is in tests/support/DamagedMachine.cpp).

#include "DamagedMachine.h"
#include "TestShards.h"

#include <QFile>
#include <QTest>

// Runs the shared damage test over the four stores named to the base constructor, and adds a check
// that group and others hold no permission on the machine's directory or on seven files in it.
class TestDamagedUsersAndPreferences : public DamagedMachineTest {
    Q_OBJECT

public:
    TestDamagedUsersAndPreferences() : DamagedMachineTest({u"users"_qs, u"accounts"_qs, u"feature flags"_qs, u"managed domain"_qs}) {}

private slots:
    void storesAreTheOwnersAlone()
    {
        const QString machine = freshMachine(u"permissions"_qs);
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                            | QFile::WriteOther | QFile::ExeOther;
        // The owner's bits fall outside the mask and are not checked; an empty Permissions means
        // that no masked bit is set.
        QCOMPARE(QFile::permissions(machine) & others, QFile::Permissions());
        QString err;
        // The user is added before the files are checked, so a file this change rewrites is seen
        // with the mode it left.
        QCOMPARE(runDovractl(machine, {u"user"_qs, u"add"_qs, u"zed"_qs, u"secret"_qs}, &err), 0);
        for (const QString& file : {u"users.plist"_qs, u"konsa.db"_qs, u"featureflags.plist"_qs, u"location.plist"_qs,
                                    u"running.plist"_qs, u"actions.log"_qs, u"notifications/system.journal"_qs})
            QVERIFY2((QFile::permissions(machine + u'/' + file) & others) == QFile::Permissions(), qPrintable(file));
    }
};

SENTIVA_SHARDED_TEST_MAIN(TestDamagedUsersAndPreferences)
#include "tst_DamagedUsersAndPreferences.moc"
