// Files read only when they are regular files of a bounded size, written whole or not at all.

#include "FileBytes.h"
#include "FullDisk.h"
#include "MachineCopies.h"

#include "Platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Platform::SafeFile::Access;
using Platform::SafeFile::Found;

class TestSafeFile : public QObject {
    Q_OBJECT

private slots:
    void readsOnlyRegularFilesOfBoundedSize_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("found");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file") << u"file"_qs << int(Found::File) << QString();
        QTest::newRow("a file at the limit") << u"1024 bytes"_qs << int(Found::File) << QString();
        QTest::newRow("a file past the limit") << u"1025 bytes"_qs << int(Found::Refused) << u"larger than 1024 bytes"_qs;
        QTest::newRow("nothing") << u"nothing"_qs << int(Found::Missing) << QString();
        QTest::newRow("a folder") << u"folder"_qs << int(Found::Refused) << u"a folder, not a file"_qs;
        // Opening a named pipe would wait for a writer that never comes.
        QTest::newRow("a named pipe") << u"pipe"_qs << int(Found::Refused) << u"a named pipe, not a file"_qs;
        QTest::newRow("a device") << u"/dev/zero"_qs << int(Found::Refused) << u"a device, not a file"_qs;
        QTest::newRow("a link to a file") << u"link"_qs << int(Found::Refused) << u"a symbolic link, not a file"_qs;
    }
    void readsOnlyRegularFilesOfBoundedSize()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        QString path = dir.filePath(u"state"_qs);
        if (what == u"file"_qs) {
            QVERIFY(FileBytes::write(path, "bytes"));
        } else if (what.endsWith(u" bytes"_qs)) {
            QVERIFY(FileBytes::write(path, QByteArray(what.section(u' ', 0, 0).toInt(), 'x')));
        } else if (what == u"folder"_qs) {
            QVERIFY(QDir().mkpath(path));
        } else if (what == u"pipe"_qs) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (what == u"link"_qs) {
            QVERIFY(FileBytes::write(dir.filePath(u"target"_qs), "bytes"));
            QVERIFY(QFile::link(dir.filePath(u"target"_qs), path));
        } else if (what.startsWith(u'/')) {
            path = what;
        }
        QByteArray bytes;
        QString reason;
        QTEST(int(Platform::SafeFile::read(path, 1024, &bytes, &reason)), "found");
        QTEST(reason, "reason");
        if (what == u"file"_qs)
            QCOMPARE(bytes, QByteArray("bytes"));
    }

    // A write that does not fit leaves the old file and nothing beside it.
    void writesWholeOrNotAtAll()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"state"_qs);
        QVERIFY(FileBytes::write(path, "old"));
        const QByteArray bytes(4096, 'n');
        QString reason;
        {
            FullDisk::InThisProcess full(64);
            QVERIFY(!Platform::SafeFile::write(path, bytes, Access::OwnerOnly, &reason));
        }
        QCOMPARE(reason, u"File too large"_qs);
        QCOMPARE(FileBytes::read(path), QByteArray("old"));
        QCOMPARE(MachineCopies::entries(dir.path()), QStringList{u"state"_qs});

        QVERIFY(Platform::SafeFile::write(path, bytes, Access::OwnerOnly, &reason));
        QCOMPARE(FileBytes::read(path), bytes);
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(MachineCopies::entries(dir.path()), QStringList{u"state"_qs});
    }

    void keepsTheFilesPermissionsWhenAsked()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"export.json"_qs);
        QVERIFY(FileBytes::write(path, "old"));
        const auto shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
                            | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(path, shared));
        QString reason;
        QVERIFY(Platform::SafeFile::write(path, "new", Access::AsBefore, &reason));
        QCOMPARE(QFile::permissions(path), shared);
        QCOMPARE(FileBytes::read(path), QByteArray("new"));
    }

    // Nothing is written through a link or into a named pipe, and neither is replaced.
    void refusesWhatIsNoRegularFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"target"_qs);
        QVERIFY(FileBytes::write(target, "someone's"));
        const QString link = dir.filePath(u"link"_qs);
        QVERIFY(QFile::link(target, link));
        const QString pipe = dir.filePath(u"pipe"_qs);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QString reason;
        QVERIFY(!Platform::SafeFile::write(link, "x", Access::OwnerOnly, &reason));
        QCOMPARE(reason, u"a symbolic link, not a file"_qs);
        QVERIFY(!Platform::SafeFile::write(pipe, "x", Access::OwnerOnly, &reason));
        QCOMPARE(reason, u"a named pipe, not a file"_qs);
        QCOMPARE(FileBytes::read(target), QByteArray("someone's"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(MachineCopies::entries(dir.path()), (QStringList{u"link"_qs, u"pipe"_qs, u"target"_qs}));
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_SafeFile.moc"
