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
#include <unistd.h>

using Platform::SafeFile::Access;

namespace {

// Another file at the path, in one step: a new entry, made while the old one still was.
bool putInPlace(const QString& path, const QByteArray& bytes)
{
    return FileBytes::write(path + u".new"_qs, bytes)
           && ::rename(QFile::encodeName(path + u".new"_qs).constData(), QFile::encodeName(path).constData()) == 0;
}

} // namespace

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

    // A name as long as a folder takes (255 bytes, of one or more bytes a character) is written
    // whole: the new file beside it has a name the folder takes too.
    void writesNamesAsLongAsTheFolderTakes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("246 bytes") << QString(241, u'a') + u".json"_qs;
        QTest::newRow("255 bytes") << QString(250, u'a') + u".json"_qs;
        // 84 characters of three bytes and a "." and two letters: a cut in the middle of one.
        QTest::newRow("255 bytes of three-byte characters") << QString(84, u'\u20ac') + u".js"_qs;
    }
    void writesNamesAsLongAsTheFolderTakes()
    {
        QFETCH(QString, name);
        QVERIFY(QFile::encodeName(name).size() > 245);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QString reason;
        QVERIFY2(Platform::SafeFile::write(path, "new", Access::AsBefore, &reason), qPrintable(reason));
        QCOMPARE(FileBytes::read(path), QByteArray("new"));
        QVERIFY2(Platform::SafeFile::write(path, "newer", Access::AsBefore, &reason), qPrintable(reason));
        QCOMPARE(FileBytes::read(path), QByteArray("newer"));
        QCOMPARE(MachineCopies::entries(dir.path()), QStringList{name});
    }

    // A new file never takes the place of anything: a file there (hidden or not), a link, a pipe
    // are kept as they are, and nothing is left beside them.
    void aNewFileKeepsWhatIsThere_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("nothing") << u"nothing"_qs;
        QTest::newRow("a file") << u"file"_qs;
        QTest::newRow("a link to nothing") << u"link"_qs;
        QTest::newRow("a named pipe") << u"pipe"_qs;
    }
    void aNewFileKeepsWhatIsThere()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        const QString path = dir.filePath(u".settings.json"_qs);
        if (what == u"file"_qs)
            QVERIFY(FileBytes::write(path, "someone's"));
        else if (what == u"link"_qs)
            QVERIFY(QFile::link(dir.filePath(u"missing"_qs), path));
        else if (what == u"pipe"_qs)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QString reason;
        const auto placed = Platform::SafeFile::writeNew(path, "new", &reason);
        if (what == u"nothing"_qs) {
            QCOMPARE(placed, Platform::SafeFile::Placed::Written);
            QCOMPARE(FileBytes::read(path), QByteArray("new"));
        } else {
            QCOMPARE(placed, Platform::SafeFile::Placed::Taken);
        }
        if (what == u"file"_qs)
            QCOMPARE(FileBytes::read(path), QByteArray("someone's"));
        if (what == u"link"_qs)
            QVERIFY(QFileInfo(path).isSymLink() && !QFileInfo::exists(dir.filePath(u"missing"_qs)));
        if (what == u"pipe"_qs)
            QVERIFY(!QFileInfo(path).isFile() && QFileInfo::exists(path));
        QCOMPARE(MachineCopies::entries(dir.path()), QStringList{u".settings.json"_qs});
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

    // What a file saved at a path would replace, found as the kernel would open the path: a link
    // is followed where the kernel follows it (the user's own, the shared folder owner's, or
    // outside a sticky folder everyone may write in), and each entry is told by its identity.
    void occupantOfFollowsLinksAsTheKernelWould_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");  // where the entry replaced is, in the test's folder
        using Kind = Platform::SafeFile::Occupant::Kind;
        QTest::newRow("nothing") << u"nothing"_qs << int(Kind::Nothing) << u"place"_qs;
        QTest::newRow("a file") << u"file"_qs << int(Kind::File) << u"place"_qs;
        QTest::newRow("a named pipe") << u"pipe"_qs << int(Kind::Other) << u"place"_qs;
        QTest::newRow("the user's link to a file") << u"link"_qs << int(Kind::File) << u"target"_qs;
        QTest::newRow("a link to a link to a file") << u"two links"_qs << int(Kind::File) << u"target"_qs;
        QTest::newRow("a link to nothing") << u"dangling"_qs << int(Kind::LinkToNothing) << u"missing"_qs;
        QTest::newRow("a link to itself") << u"loop"_qs << int(Kind::LinkNowhere) << u"place"_qs;
        QTest::newRow("another user's link in a shared folder") << u"shared, another's"_qs << int(Kind::LinkNotFollowed) << u"place"_qs;
        QTest::newRow("the folder owner's link in a shared folder") << u"shared, owner's"_qs << int(Kind::File) << u"target"_qs;
        QTest::newRow("another user's link in a folder of one") << u"own folder, another's"_qs << int(Kind::File) << u"target"_qs;
    }
    void occupantOfFollowsLinksAsTheKernelWould()
    {
        QFETCH(QString, what);
        QFETCH(int, kind);
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString shared = dir.filePath(u"shared"_qs);
        QVERIFY(QDir().mkpath(shared));
        if (what.startsWith(u"shared"))
            QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        const QString place = shared + u"/place"_qs;
        const QString target = dir.filePath(u"target"_qs);
        QVERIFY(FileBytes::write(target, "target"));
        if (what == u"file")
            QVERIFY(FileBytes::write(place, "place"));
        if (what == u"pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(place).constData(), 0600), 0);
        if (what == u"link" || what.contains(u"another's") || what.contains(u"owner's"))
            QVERIFY(QFile::link(target, place));
        if (what == u"two links")
            QVERIFY(QFile::link(target, dir.filePath(u"between"_qs))
                    && ::symlink("../between", QFile::encodeName(place).constData()) == 0);
        if (what == u"dangling")
            QVERIFY(QFile::link(dir.filePath(u"missing"_qs), place));
        if (what == u"loop")
            QVERIFY(QFile::link(place, place));
        if (what.contains(u"another's")) {
            if (::geteuid() != 0)
                QSKIP("a link of another user's is made by the superuser only");
            QCOMPARE(::lchown(QFile::encodeName(place).constData(), 65534, 65534), 0);
        }
        if (what.contains(u"owner's")) {
            if (::geteuid() != 0)
                QSKIP("a folder of another user's is made by the superuser only");
            QCOMPARE(::lchown(QFile::encodeName(place).constData(), 65534, 65534), 0);
            QCOMPARE(::chown(QFile::encodeName(shared).constData(), 65534, 65534), 0);
        }

        const Platform::SafeFile::Occupant found = Platform::SafeFile::occupantOf(place);
        QCOMPARE(int(found.kind), kind);
        QCOMPARE(found.file, file == u"place" ? place : dir.filePath(file));
        QCOMPARE(found.linked, what != u"nothing" && what != u"file" && what != u"pipe");
        // The same entries found again are the same; another entry at the place is another.
        QVERIFY(found.sameAs(Platform::SafeFile::occupantOf(place)));
        if (found.kind == Platform::SafeFile::Occupant::Kind::File) {
            QVERIFY(putInPlace(found.file, "another"));
            QVERIFY(!found.sameAs(Platform::SafeFile::occupantOf(place)));
        }
    }

    // A file replaced only while it is the entry expected: what took its place, before or while
    // the bytes are written, stays; what went leaves the place free for the new file.
    void replacesOnlyTheExpectedEntry()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"report.json"_qs);
        QVERIFY(FileBytes::write(path, "agreed"));
        Platform::SafeFile::Identity agreed = Platform::SafeFile::occupantOf(path).entry;
        QString reason;
        QCOMPARE(Platform::SafeFile::replace(path, "new", agreed, &reason), Platform::SafeFile::Placed::Written);
        QCOMPARE(FileBytes::read(path), QByteArray("new"));

        agreed = Platform::SafeFile::occupantOf(path).entry;
        QVERIFY(putInPlace(path, "another"));
        QCOMPARE(Platform::SafeFile::replace(path, "newer", agreed, &reason), Platform::SafeFile::Placed::Taken);
        QCOMPARE(FileBytes::read(path), QByteArray("another"));

        QVERIFY(QFile::remove(path));
        QCOMPARE(Platform::SafeFile::replace(path, "newest", agreed, &reason), Platform::SafeFile::Placed::Written);
        QCOMPARE(FileBytes::read(path), QByteArray("newest"));
        QCOMPARE(MachineCopies::entries(dir.path()), QStringList{u"report.json"_qs});
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_SafeFile.moc"
