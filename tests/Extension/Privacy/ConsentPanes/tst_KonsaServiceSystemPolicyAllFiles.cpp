// Files and folders: the tree built from the shared provider's records, the file-provider
// domains and the bookmark store; the bookmark rows refreshed on the store's notification;
// Remove and the domain switch after authorization; and the page offscreen.

#include "HierarchyRows.h"
#include "LogCapture.h"
#include "QmlTestView.h"
#include "TestMachine.h"

#include "Authentication/AuthenticationWindowHost.h"
#include "Platform/Simulated/SimulatedDirectoryService.h"
#include "Platform/Simulated/SimulatedFileProviderService.h"
#include "Platform/Simulated/SimulatedKonsaService.h"
#include "Platform/Simulated/SimulatedNotificationCenter.h"
#include "Platform/Simulated/SimulatedPrompts.h"
#include "Platform/Simulated/SimulatedRevocableBookmarkService.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Privacy/ConsentPanes/KonsaServiceSystemPolicyAllFiles.h"
#include "Privacy/Framework/Hierarchy/KonsaServiceEntry.h"
#include "Privacy/Framework/Hierarchy/KonsaServiceHierarchyListModel.h"
#include "Privacy/Framework/Hierarchy/RowDescription.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Support/PendingLoads.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <sqlite3.h>

// The scene graph keeps the texture of an icon shown in a list delegate past the window's end.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QSGTexture::QSGTexture\nleak:QPixmap::fromImage\nleak:QImageData::create\n";
}

using Stored = Simulated::SimulatedKonsaService::StoredRecord;
using namespace KonsaServiceID;

namespace {

const QByteArray kAdminPassword = "correct horse";
const QString kDrive = u"com.test.drive"_qs;
const QString kShare = u"com.test.share"_qs;

// Each child as "name", "name on|off", and "(locked)" for a row without a switch.
QStringList childRows(const KonsaServiceWithHierarchy& service, const QString& app)
{
    QStringList list;
    const RowDescription* row = appRow(service, app);
    if (!row)
        return {u"<no app>"_qs};
    for (const RowDescription* child : row->children().value_or(QList<RowDescription*>())) {
        const KonsaServiceEntry* entry = child->service();
        list.append(entry->name() + (entry->state() ? u" on"_qs : u" off"_qs) + (entry->isLocked() ? u" (locked)"_qs : QString()));
    }
    return list;
}

// The first consent row of the app with that name, or null.
KonsaServiceEntry* entryOf(const KonsaServiceWithHierarchy& service, const QString& app, const QString& name)
{
    const RowDescription* row = appRow(service, app);
    for (const RowDescription* child : row ? row->children().value_or(QList<RowDescription*>()) : QList<RowDescription*>()) {
        if (child->service()->name() == name)
            return child->service();
    }
    return nullptr;
}

const QString kPage = u"Extension/Privacy/ConsentPanes/KonsaServiceSystemPolicyAllFilesView.qml"_qs;

// Shows the service's page and, when an app is named, opens the app's rows once it is listed.
[[nodiscard]] bool showPage(QmlTestView& view, KonsaServiceSystemPolicyAllFiles& model, const QString& openApp = {})
{
    if (!view.load(kPage, {{u"model"_qs, QVariant::fromValue(&model)}}))
        return false;
    if (openApp.isEmpty())
        return true;
    const QString disclosure = openApp + u"_Disclosure"_qs;
    if (!QTest::qWaitFor([&] { return view.find(disclosure) != nullptr; }))
        return false;
    QmlTestView::click(view.find(disclosure));
    return true;
}

// A click on a list row away from its controls, which selects it.
void clickRow(QQuickItem* inRow, qreal dx = 0)
{
    QmlTestView::clickAt(inRow, QPointF(inRow->width() / 2 + dx, inRow->height() / 2));
}

} // namespace

class TestKonsaServiceSystemPolicyAllFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<TestMachine> machine;
    Simulated::SimulatedKonsaService* konsa = nullptr;

    void put(const QString& service, const QString& bundleID, int value)
    {
        QCOMPARE(konsa->put(Stored::make(service, {bundleID, Platform::kKonsaIdentityBundleIdentifier}, value)),
                 Simulated::SimulatedKonsaService::WriteResult::Done);
    }
    void towards(const QString& domain, const QString& bundleID, int value)
    {
        Stored record = Stored::make(kKonsaServiceFileProviderDomain, {bundleID, Platform::kKonsaIdentityBundleIdentifier}, value);
        record.indirectObject = Platform::KonsaIdentity{domain, Platform::kKonsaIdentityFileProvider};
        QCOMPARE(konsa->put(record), Simulated::SimulatedKonsaService::WriteResult::Done);
    }
    void putPath(const QString& service, const QString& path, int value, bool managed = false)
    {
        QCOMPARE(konsa->put(Stored::make(service, {path, Platform::kKonsaIdentityPath}, value, managed)),
                 Simulated::SimulatedKonsaService::WriteResult::Done);
    }
    void bookmark(const QString& bundleID) { QVERIFY(machine->platform().bookmarks().addBookmark(bundleID, u"/Homes/sam/x.txt"_qs)); }
    // What `dovractl konsa list SERVICE` prints for the app, by bundle or by path: "bundle full",
    // "path none", … sorted.
    QStringList listed(const QString& service, const QString& bundleID, const QString& path)
    {
        QString out;
        if (machine->dovractl({u"konsa"_qs, u"list"_qs, service}, &out) != 0)
            return {u"<dovractl failed>"_qs};
        QStringList found;
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() >= 4 && (fields.at(1) == bundleID || fields.at(1) == path))
                found.append(fields.at(2) + u' ' + fields.at(3));
        }
        found.sort();
        return found;
    }
    QStringList stored()
    {
        QStringList list;
        for (const Platform::KonsaRecordPtr& record : konsa->allRecords()) {
            list.append(record->service.mid(13) + u' ' + record->subject->identifier + u' ' + QString::number(record->authorizationValue)
                        + (record->indirectObject ? u' ' + record->indirectObject->identifier : QString()));
        }
        return list;
    }

private slots:
    void initTestCase()
    {
        machine = std::make_unique<TestMachine>();
        konsa = &machine->platform().konsa();
        QString error;
        QVERIFY2(machine->platform().directory().addUser(u"admin"_qs, u"Admin"_qs, kAdminPassword, true, &error), qPrintable(error));
        auto& workspace = machine->platform().workspace();
        workspace.installApplication(u"com.test.alpha"_qs, u"Alpha"_qs);
        workspace.installApplication(u"com.test.beta"_qs, u"beta"_qs);
        workspace.installApplication(u"com.test.gamma"_qs, u"Gamma"_qs);
        workspace.installApplication(u"com.test.app10"_qs, u"App 10"_qs);
        workspace.installApplication(u"com.test.app2"_qs, u"App 2"_qs);
        QVERIFY(machine->platform().fileProvider().addDomain(kDrive, u"Test Drive"_qs, &error));
        QVERIFY(machine->platform().fileProvider().addDomain(kShare, u"Team Share"_qs, &error));
        QTRY_VERIFY(PrivacyServicesProvider::shared().didLoadKonsaServices());
    }

    void cleanup()
    {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(machine->platform().machine().konsaDatabase().toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "DELETE FROM consents", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        machine->platform().systemCenter().post(Platform::KonsaService::kAccessChangedNotification);
        for (const QString& app : {u"com.test.alpha"_qs, u"com.test.beta"_qs, u"com.test.gamma"_qs})
            machine->platform().bookmarks().revokeAllBookmarks(app);
        QTRY_VERIFY(std::all_of(PrivacyServicesProvider::shared().konsaIDToAppRecords().cbegin(),
                                PrivacyServicesProvider::shared().konsaIDToAppRecords().cend(),
                                [](const QList<KonsaRecord>& records) { return records.isEmpty(); }));
    }

    void cleanupTestCase() { machine.reset(); }

    // Under each app its kinds in table order, then its domains, then its bookmarks; full disk,
    // granted or denied, leaves out the folders and volumes; a denied record is a switch turned
    // off; apps sorted as people read names; an app known only to the bookmarks has one row.
    void buildsTree()
    {
        put(kKonsaServiceSystemPolicyDownloadsFolder, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationNone);
        put(kKonsaServiceSystemPolicyDesktopFolder, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        towards(kDrive, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        towards(kShare, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationNone);
        put(kKonsaServiceSystemPolicyAllFiles, u"com.test.beta"_qs, Platform::kKonsaAuthorizationNone);
        put(kKonsaServiceSystemPolicyDesktopFolder, u"com.test.beta"_qs, Platform::kKonsaAuthorizationFull);
        put(kKonsaServiceSystemPolicyRemovableVolumes, u"com.test.beta"_qs, Platform::kKonsaAuthorizationFull);
        towards(kDrive, u"com.test.beta"_qs, Platform::kKonsaAuthorizationFull);
        bookmark(u"com.test.beta"_qs);
        bookmark(u"com.test.gamma"_qs);
        put(kKonsaServiceSystemPolicyNetworkVolumes, u"com.test.app10"_qs, Platform::kKonsaAuthorizationFull);
        put(kKonsaServiceSystemPolicyDocumentsFolder, u"com.test.app2"_qs, Platform::kKonsaAuthorizationFull);
        // A subject that is not an application makes no row.
        QCOMPARE(konsa->put(Stored::make(kKonsaServiceSystemPolicyDesktopFolder, {u"hosted-1"_qs, Platform::kKonsaIdentityHosted},
                                         Platform::kKonsaAuthorizationFull)),
                 Simulated::SimulatedKonsaService::WriteResult::Done);

        KonsaServiceSystemPolicyAllFiles service;
        QTRY_COMPARE(appNames(service), (QStringList{u"Alpha"_qs, u"App 2"_qs, u"App 10"_qs, u"beta"_qs, u"Gamma"_qs}));
        QVERIFY(service.didLoad());
        QVERIFY(service.appListIsReady());
        QCOMPARE(childRows(service, u"Alpha"_qs),
                 (QStringList{u"DESKTOP_FOLDER on"_qs, u"DOWNLOADS_FOLDER off"_qs, u"Test Drive on"_qs, u"Team Share off"_qs}));
        QCOMPARE(childRows(service, u"beta"_qs),
                 (QStringList{u"ALL_FILES off (locked)"_qs, u"Test Drive on"_qs, u"OTHER_DOCUMENTS on"_qs}));
        QCOMPARE(childRows(service, u"Gamma"_qs), QStringList{u"OTHER_DOCUMENTS on"_qs});
        QCOMPARE(childRows(service, u"App 10"_qs), QStringList{u"NETWORK_VOLUME on"_qs});

        const RowDescription* beta = appRow(service, u"beta"_qs);
        QVERIFY(beta->application()->isHeader());
        const KonsaServiceEntry* bookmarks = beta->children()->last()->service();
        QVERIFY(bookmarks->isBookmark());
        QCOMPARE(bookmarks->konsaService(), u"com.test.beta"_qs);
        QCOMPARE(bookmarks->applicationPath(), beta->application()->path());
        // Every consent row carries the record it shows; the bookmark row has none.
        QCOMPARE(beta->children()->first()->service()->konsaRecord()->access, KonsaAccess::none);
        QCOMPARE(beta->children()->at(1)->service()->konsaRecord()->indirectObjectIdentityFileProviderIdentifier, kDrive);
        QVERIFY(!bookmarks->konsaRecord());

        // Remove: disabled without a row and on the full-disk row, enabled on an app and any other row.
        QVERIFY(service.isRemoveDisabled(std::nullopt));
        QVERIFY(service.isRemoveDisabled(u"/nowhere"_qs));
        QVERIFY(!service.isRemoveDisabled(beta->id()));
        QVERIFY(service.isRemoveDisabled(beta->children()->first()->id()));
        QVERIFY(!service.isRemoveDisabled(beta->children()->at(1)->id()));
        QCOMPARE(service.rowDescription(beta->children()->at(2)->id()), beta->children()->at(2));
        QCOMPARE(service.contentView().source.fileName(), u"KonsaServiceSystemPolicyAllFilesView.qml"_qs);
    }

    // A grant towards a domain not reported yet: a warning and no row; once the domain is
    // reported the tree shows it under its name. A record without a domain: a warning, no row.
    void domainShownOnceReported()
    {
        put(kKonsaServiceSystemPolicyDesktopFolder, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        towards(u"com.test.later"_qs, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        put(kKonsaServiceFileProviderDomain, u"com.test.beta"_qs, Platform::kKonsaAuthorizationFull);
        LogCapture log;
        KonsaServiceSystemPolicyAllFiles service;
        QTRY_COMPARE(appNames(service), QStringList{u"Alpha"_qs});
        QTRY_VERIFY(log.contains(u"Coundn't find provider domain for com.test.later."_qs, QtWarningMsg));
        const QStringList messages = log.messages();
        QVERIFY(std::any_of(messages.cbegin(), messages.cend(), [](const QString& message) {
            return message.startsWith(u"Missing info! No file provider ID for "_qs);
        }));
        QCOMPARE(childRows(service, u"Alpha"_qs), QStringList{u"DESKTOP_FOLDER on"_qs});

        // Each report of the domains is logged, printed as the log prints every map.
        QTRY_VERIFY(log.contains(u"providerDomainsByID: {\"com.test.drive\": \"Test Drive\", "
                                 "\"com.test.share\": \"Team Share\"}"_qs,
                                 QtInfoMsg));

        QString error;
        QVERIFY(machine->platform().fileProvider().addDomain(u"com.test.later"_qs, u"Later Drive"_qs, &error));
        QTRY_COMPARE(childRows(service, u"Alpha"_qs), (QStringList{u"DESKTOP_FOLDER on"_qs, u"Later Drive on"_qs}));
        QVERIFY(log.contains(u"providerDomainsByID: {\"com.test.drive\": \"Test Drive\", \"com.test.later\": \"Later Drive\", "
                             "\"com.test.share\": \"Team Share\"}"_qs,
                             QtInfoMsg));
        QVERIFY(machine->platform().fileProvider().removeDomain(u"com.test.later"_qs, &error));
        QTRY_COMPARE(childRows(service, u"Alpha"_qs), QStringList{u"DESKTOP_FOLDER on"_qs});
    }

    // A revocation from another process removes that app's bookmark row, and the app with it when
    // it had nothing else; the other rows are the same rows, still open. No client list at all
    // counts as none, with a warning.
    void bookmarkRowsFollowTheStore()
    {
        put(kKonsaServiceSystemPolicyDesktopFolder, u"com.test.beta"_qs, Platform::kKonsaAuthorizationFull);
        bookmark(u"com.test.beta"_qs);
        bookmark(u"com.test.gamma"_qs);
        KonsaServiceSystemPolicyAllFiles service;
        QTRY_COMPARE(appNames(service), (QStringList{u"beta"_qs, u"Gamma"_qs}));
        RowDescription* beta = appRow(service, u"beta"_qs);
        beta->setExpanded(true);
        RowDescription* desktop = beta->children()->first();

        QCOMPARE(machine->dovractl({u"bookmark"_qs, u"revoke"_qs, u"com.test.gamma"_qs}), 0);
        QTRY_COMPARE(appNames(service), QStringList{u"beta"_qs});
        QCOMPARE(appRow(service, u"beta"_qs), beta);
        QVERIFY(beta->expanded());
        QCOMPARE(beta->children()->first(), desktop);
        QCOMPARE(childRows(service, u"beta"_qs), (QStringList{u"DESKTOP_FOLDER on"_qs, u"OTHER_DOCUMENTS on"_qs}));

        bookmark(u"com.test.gamma"_qs);
        QTRY_COMPARE(appNames(service), (QStringList{u"beta"_qs, u"Gamma"_qs}));
        // A store that cannot be read gives no list: no bookmark rows, and a warning.
        LogCapture log;
        const QString store = machine->platform().machine().bookmarksFile();
        QFile::rename(store, store + u".saved"_qs);
        {
            QFile damaged(store);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write("not a property list");
        }
        machine->platform().distributedCenter().post(Platform::RevocableBookmarkService::kClientsChangedNotification);
        QTRY_COMPARE(appNames(service), QStringList{u"beta"_qs});
        QCOMPARE(childRows(service, u"beta"_qs), QStringList{u"DESKTOP_FOLDER on"_qs});
        QVERIFY(log.contains(u"The bookmark store gave no list of its clients; no app shows bookmarks."_qs, QtWarningMsg));
        QFile::remove(store);
        QFile::rename(store + u".saved"_qs, store);
    }

    // Remove asks an administrator first: refused, nothing changes; authorized, an app's row
    // forgets every consent it lists (full disk included) and revokes its bookmarks, and a
    // domain's row only that domain's grant.
    void removeAfterAuthorization()
    {
        put(kKonsaServiceSystemPolicyAllFiles, u"com.test.beta"_qs, Platform::kKonsaAuthorizationFull);
        towards(kDrive, u"com.test.beta"_qs, Platform::kKonsaAuthorizationFull);
        bookmark(u"com.test.beta"_qs);
        put(kKonsaServiceSystemPolicyDesktopFolder, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        towards(kDrive, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        towards(kShare, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        KonsaServiceSystemPolicyAllFiles service;
        QTRY_COMPARE(appNames(service), (QStringList{u"Alpha"_qs, u"beta"_qs}));
        QWindow window;
        AuthenticationWindowHost host(&window);
        host.registerHost();
        const QStringList before = stored();

        const int prompts = machine->platform().prompts().promptsBegun();
        machine->platform().prompts().cancelNextPrompt();
        service.removeRow(appRow(service, u"beta"_qs)->id());
        QTRY_COMPARE(machine->platform().prompts().promptsBegun(), prompts + 1);
        QTest::qWait(200);  // time for a removal the cancelled prompt must not let happen
        QCOMPARE(stored(), before);
        QCOMPARE(machine->platform().bookmarks().bookmarks(u"com.test.beta"_qs).size(), 1);

        machine->platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        service.removeRow(appRow(service, u"beta"_qs)->id());
        QTRY_COMPARE_WITH_TIMEOUT(appNames(service), QStringList{u"Alpha"_qs}, 30000);
        QVERIFY(machine->platform().bookmarks().bookmarks(u"com.test.beta"_qs).isEmpty());
        QCOMPARE(stored(), (QStringList{u"FileProviderDomain com.test.alpha 2 com.test.drive"_qs,
                                        u"FileProviderDomain com.test.alpha 2 com.test.share"_qs,
                                        u"SystemPolicyDesktopFolder com.test.alpha 2"_qs}));

        machine->platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        service.removeRow(appRow(service, u"Alpha"_qs)->children()->at(1)->id());  // Test Drive
        QTRY_COMPARE_WITH_TIMEOUT(childRows(service, u"Alpha"_qs), (QStringList{u"DESKTOP_FOLDER on"_qs, u"Team Share on"_qs}), 30000);
        QCOMPARE(stored(), (QStringList{u"FileProviderDomain com.test.alpha 2 com.test.share"_qs,
                                        u"SystemPolicyDesktopFolder com.test.alpha 2"_qs}));
        host.unregisterHost();
    }

    // The domain switch writes towards its own domain after authorization; the other domain's
    // grant stays. An entry without a record writes nothing and keeps its state.
    void domainSwitchWritesTowardsItsDomain()
    {
        towards(kDrive, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        towards(kShare, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        KonsaServiceSystemPolicyAllFiles service;
        QTRY_COMPARE(childRows(service, u"Alpha"_qs), (QStringList{u"Test Drive on"_qs, u"Team Share on"_qs}));
        appRow(service, u"Alpha"_qs)->setExpanded(true);
        QWindow window;
        AuthenticationWindowHost host(&window);
        host.registerHost();
        machine->platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        appRow(service, u"Alpha"_qs)->children()->at(1)->service()->setState(false);
        QTRY_COMPARE_WITH_TIMEOUT(childRows(service, u"Alpha"_qs), (QStringList{u"Test Drive on"_qs, u"Team Share off"_qs}), 30000);
        QCOMPARE(stored(), (QStringList{u"FileProviderDomain com.test.alpha 2 com.test.drive"_qs,
                                        u"FileProviderDomain com.test.alpha 0 com.test.share"_qs}));
        QVERIFY(appRow(service, u"Alpha"_qs)->expanded());

        LogCapture log;
        KonsaServiceEntry orphan(true, u"Lost Drive"_qs, kKonsaServiceFileProviderDomain, false, false, u"/x.app"_qs, std::nullopt);
        machine->platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        bool done = false;
        orphan.requestState(false, [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QVERIFY(orphan.state());
        QVERIFY(log.contains(u"Missing subject identity!"_qs));
        QCOMPARE(stored().size(), 2);
        host.unregisterHost();
    }

    // The page: "No Items" and a disabled Remove without rows; with rows Remove follows the
    // selection (an app: enabled; its full-disk row: disabled).
    void page()
    {
        {
            KonsaServiceSystemPolicyAllFiles empty;
            QTRY_VERIFY(empty.appListIsReady());
            QmlTestView view;
            QVERIFY(view.load(u"Extension/Privacy/ConsentPanes/KonsaServiceSystemPolicyAllFilesView.qml"_qs,
                              {{u"model"_qs, QVariant::fromValue(&empty)}}));
            QTRY_VERIFY(view.find(u"noItems"_qs) && view.find(u"noItems"_qs)->isVisible());
            QVERIFY(!view.find(u"removeButton"_qs)->isEnabled());
        }
        put(kKonsaServiceSystemPolicyAllFiles, u"com.test.beta"_qs, Platform::kKonsaAuthorizationFull);
        put(kKonsaServiceSystemPolicyDesktopFolder, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationNone);
        KonsaServiceSystemPolicyAllFiles service;
        QTRY_COMPARE(service.content().size(), 2);
        QmlTestView view;
        QQuickItem* root = view.load(u"Extension/Privacy/ConsentPanes/KonsaServiceSystemPolicyAllFilesView.qml"_qs,
                                     {{u"model"_qs, QVariant::fromValue(&service)}});
        QVERIFY(root);
        view.window()->resize(640, 480);
        root->setSize(QSizeF(640, 480));
        QTRY_VERIFY(view.find(u"summary"_qs));
        QTRY_VERIFY(view.find(u"beta_Disclosure"_qs));
        QQuickItem* remove = view.find(u"removeButton"_qs);
        QVERIFY(!remove->isEnabled());
        auto* rows = view.find(u"KonsaServiceHierarchyList"_qs)->property("rows").value<KonsaServiceHierarchyListModel*>();
        QVERIFY(rows);
        rows->select(1);  // beta
        QTRY_VERIFY(remove->isEnabled());
        QmlTestView::click(view.find(u"beta_Disclosure"_qs));
        QTRY_VERIFY(view.find(u"ALL_FILES_Title"_qs));
        QVERIFY(!view.find(u"ALL_FILES_Toggle"_qs));
        rows->select(2);  // its full-disk row
        QTRY_VERIFY(!remove->isEnabled());
        QmlTestView::click(view.find(u"Alpha_Disclosure"_qs));
        QTRY_VERIFY(view.find(u"DESKTOP_FOLDER_Toggle"_qs));
        QVERIFY(!view.find(u"DESKTOP_FOLDER_Toggle"_qs)->property("checked").toBool());
    }

    // A folder, a volume and full disk access, stored under the app's bundle, its path, or both:
    // switching the row on or off on the page, and Remove, leave the database exactly as the page
    // then shows it, every record the row shows included.
    void writesReachStoredGrants_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");  // "bundle", "path" or "both"
        QTest::addColumn<QString>("action");  // "on", "off" or "remove"
        const struct {
            const char* tag;
            QString service;
            const char* name;
        } kinds[] = {
            {"folder", kKonsaServiceSystemPolicyDesktopFolder, "DESKTOP_FOLDER"},
            {"volume", kKonsaServiceSystemPolicyRemovableVolumes, "REMOVABLE_VOLUME"},
            {"full disk", kKonsaServiceSystemPolicyAllFiles, "ALL_FILES"},  // no switch of its own
        };
        for (const auto& kind : kinds) {
            for (const char* stored : {"bundle", "path", "both"}) {
                for (const char* action : {"on", "off", "remove"}) {
                    if (kind.service == kKonsaServiceSystemPolicyAllFiles && qstrcmp(action, "remove") != 0)
                        continue;
                    QTest::addRow("%s by %s, %s", kind.tag, stored, action)
                        << kind.service << QString::fromLatin1(kind.name) << QString::fromLatin1(stored)
                        << QString::fromLatin1(action);
                }
            }
        }
    }
    void writesReachStoredGrants()
    {
        QFETCH(QString, service);
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QString, action);
        const QString bundleID = u"com.test.alpha"_qs;
        const QString path = machine->platform().workspace().applicationPath(bundleID);
        const int full = Platform::kKonsaAuthorizationFull, none = Platform::kKonsaAuthorizationNone;
        // Switched on from off; stored both ways, the bundle's grant and the path's denial show
        // as the lower, off.
        if (stored != u"path"_qs)
            put(service, bundleID, action == u"on"_qs && stored == u"bundle"_qs ? none : full);
        if (stored != u"bundle"_qs)
            putPath(service, path, action == u"on"_qs ? none : full);

        KonsaServiceSystemPolicyAllFiles model;
        QmlTestView view;
        QVERIFY(showPage(view, model, u"Alpha"_qs));
        AuthenticationWindowHost host(view.window());
        host.registerHost();
        QTRY_VERIFY(view.find(name + u"_Title"_qs));
        QTRY_VERIFY(entryOf(model, u"Alpha"_qs, name) && entryOf(model, u"Alpha"_qs, name)->state() == (action != u"on"_qs));
        const KonsaServiceEntry* shown = entryOf(model, u"Alpha"_qs, name);
        machine->platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);

        if (action == u"remove"_qs) {
            // The full-disk row goes with its app only.
            if (service == kKonsaServiceSystemPolicyAllFiles)
                clickRow(view.find(u"Alpha_Disclosure"_qs), 200);
            else
                clickRow(view.find(name + u"_Title"_qs));
            QQuickItem* remove = view.find(u"removeButton"_qs);
            QVERIFY(remove->isEnabled());
            QmlTestView::click(remove);
            QTRY_VERIFY_WITH_TIMEOUT(appNames(model).isEmpty(), 30000);
            QCOMPARE(listed(service, bundleID, path), QStringList());
            host.unregisterHost();
            return;
        }

        const bool on = action == u"on"_qs;
        QmlTestView::click(view.find(name + u"_Toggle"_qs));
        // The tree rebuilt from what the change left shows the new state…
        QTRY_VERIFY_WITH_TIMEOUT(entryOf(model, u"Alpha"_qs, name) != shown && entryOf(model, u"Alpha"_qs, name)->state() == on
                                     && view.find(name + u"_Toggle"_qs)->property("checked").toBool() == on,
                                 30000);
        // …and so does every record of the app: the ones stored before, and one its bundle took.
        const QString value = on ? u"full"_qs : u"none"_qs;
        const QStringList records = listed(service, bundleID, path);
        for (const QString& record : records)
            QVERIFY2(record.endsWith(u' ' + value), qPrintable(records.join(u", "_qs)));
        QVERIFY2(records.contains(u"bundle "_qs + value), qPrintable(records.join(u", "_qs)));
        QCOMPARE(records.contains(u"path "_qs + value), stored != u"bundle"_qs);
        QVERIFY(!entryOf(model, u"Alpha"_qs, name)->processing());
        host.unregisterHost();
    }

    // A grant a profile forces, stored under the bundle or the path: its row shows the profile's
    // notice, a switch that cannot be used, and cannot be chosen for Remove; the app's other row
    // can.
    void managedRowsAreLocked_data()
    {
        QTest::addColumn<bool>("byPath");
        QTest::newRow("by bundle") << false;
        QTest::newRow("by path") << true;
    }
    void managedRowsAreLocked()
    {
        QFETCH(bool, byPath);
        const QString path = machine->platform().workspace().applicationPath(u"com.test.alpha"_qs);
        if (byPath)
            putPath(kKonsaServiceSystemPolicyDesktopFolder, path, Platform::kKonsaAuthorizationFull, /*managed*/ true);
        else
            QCOMPARE(konsa->put(Stored::make(kKonsaServiceSystemPolicyDesktopFolder,
                                             {u"com.test.alpha"_qs, Platform::kKonsaIdentityBundleIdentifier},
                                             Platform::kKonsaAuthorizationFull, /*managed*/ true)),
                     Simulated::SimulatedKonsaService::WriteResult::Done);
        put(kKonsaServiceSystemPolicyDownloadsFolder, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);

        KonsaServiceSystemPolicyAllFiles model;
        QmlTestView view;
        QVERIFY(showPage(view, model, u"Alpha"_qs));
        QTRY_VERIFY(view.find(u"DESKTOP_FOLDER_Toggle"_qs));
        QVERIFY(!view.find(u"DESKTOP_FOLDER_Toggle"_qs)->isEnabled());
        QVERIFY(view.find(u"DESKTOP_FOLDER_Managed"_qs)->isVisible());
        QVERIFY(view.find(u"DOWNLOADS_FOLDER_Toggle"_qs)->isEnabled());
        QVERIFY(!view.find(u"DOWNLOADS_FOLDER_Managed"_qs)->isVisible());

        QQuickItem* remove = view.find(u"removeButton"_qs);
        clickRow(view.find(u"DESKTOP_FOLDER_Title"_qs));
        QVERIFY(!remove->isEnabled());
        const RowDescription* desktop = appRow(model, u"Alpha"_qs)->children()->first();
        QVERIFY(model.isRemoveDisabled(desktop->id()));
        clickRow(view.find(u"DOWNLOADS_FOLDER_Title"_qs));
        QTRY_VERIFY(remove->isEnabled());
    }

    // Two domains of one name: each row is a row of its own, chosen alone and found by its id,
    // and Remove on the second resets only its grant.
    void domainsOfOneName()
    {
        QString error;
        QVERIFY(machine->platform().fileProvider().addDomain(u"com.test.drive2"_qs, u"Test Drive"_qs, &error));
        towards(kDrive, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        towards(u"com.test.drive2"_qs, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        KonsaServiceSystemPolicyAllFiles model;
        QmlTestView view;
        QVERIFY(showPage(view, model, u"Alpha"_qs));
        AuthenticationWindowHost host(view.window());
        host.registerHost();
        QTRY_COMPARE(view.findAll(u"Test Drive_Title"_qs).size(), 2);
        const RowDescription* alpha = appRow(model, u"Alpha"_qs);
        const RowDescription* second = alpha->children()->at(1);
        QCOMPARE(second->service()->konsaRecord()->indirectObjectIdentityFileProviderIdentifier, u"com.test.drive2"_qs);
        QVERIFY(alpha->children()->at(0)->id() != second->id());
        QCOMPARE(model.rowDescription(second->id()), second);

        QList<QQuickItem*> titles = view.findAll(u"Test Drive_Title"_qs);
        std::sort(titles.begin(), titles.end(), [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
        clickRow(titles.at(1));
        auto* rows = view.find(u"KonsaServiceHierarchyList"_qs)->property("rows").value<KonsaServiceHierarchyListModel*>();
        int selected = 0;
        for (int i = 0; i < rows->rowCount(); ++i)
            selected += rows->data(rows->index(i), KonsaServiceHierarchyListModel::SelectedRole).toBool() ? 1 : 0;
        QCOMPARE(selected, 1);
        QCOMPARE(rows->selection(), second->id());

        machine->platform().prompts().answerNextPrompt(u"admin"_qs, kAdminPassword);
        QmlTestView::click(view.find(u"removeButton"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(childRows(model, u"Alpha"_qs), QStringList{u"Test Drive on"_qs}, 30000);
        QCOMPARE(stored(), QStringList{u"FileProviderDomain com.test.alpha 2 com.test.drive"_qs});
        QCOMPARE(appRow(model, u"Alpha"_qs)->children()->first()->service()->konsaRecord()->indirectObjectIdentityFileProviderIdentifier,
                 kDrive);
        host.unregisterHost();
        QVERIFY(machine->platform().fileProvider().removeDomain(u"com.test.drive2"_qs, &error));
    }

    // A grant towards a domain that has just appeared can come before the report of the domain:
    // the tree waits for the domains read after the grant came, so it shows the grant under
    // the domain's name and warns of no unknown domain.
    void grantBeforeItsDomainReport()
    {
        using Call = Simulated::SimulatedFileProviderService::Call;
        towards(kDrive, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        KonsaServiceSystemPolicyAllFiles model;
        QmlTestView view;
        QVERIFY(showPage(view, model, u"Alpha"_qs));
        QTRY_COMPARE(childRows(model, u"Alpha"_qs), QStringList{u"Test Drive on"_qs});

        auto& reports = machine->platform().fileProvider().controls();
        reports.hold(Call::report);
        QString error;
        QVERIFY(machine->platform().fileProvider().addDomain(u"com.test.drive3"_qs, u"Third Drive"_qs, &error));
        towards(u"com.test.drive3"_qs, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        const PrivacyServicesProvider& provider = PrivacyServicesProvider::shared();
        QTRY_COMPARE(provider.konsaIDToAppRecords().value(kKonsaServiceFileProviderDomain).size(), 2);
        // The records reach the tree while the report of the domain is held: every service has had them.
        QTRY_VERIFY(!provider.readingRecords() && PendingLoads::shared().pending().filter(u"records of "_qs).isEmpty());
        QVERIFY(reports.isHeld(Call::report));
        reports.release(Call::report);
        QTRY_COMPARE(view.findAll(u"Third Drive_Title"_qs).size(), 1);
        QCOMPARE(childRows(model, u"Alpha"_qs), (QStringList{u"Test Drive on"_qs, u"Third Drive on"_qs}));
        QVERIFY(machine->platform().fileProvider().removeDomain(u"com.test.drive3"_qs, &error));
    }

    // Until the tree is built (once the domains are known) the list says it is busy, not that
    // there is nothing.
    void busyUntilBuilt()
    {
        using Call = Simulated::SimulatedFileProviderService::Call;
        put(kKonsaServiceSystemPolicyDesktopFolder, u"com.test.alpha"_qs, Platform::kKonsaAuthorizationFull);
        auto& reports = machine->platform().fileProvider().controls();
        reports.hold(Call::report);
        KonsaServiceSystemPolicyAllFiles model;
        QmlTestView view;
        QVERIFY(showPage(view, model));
        QTRY_VERIFY(model.didLoad());  // the records came
        QVERIFY(view.find(u"loadingIndicator"_qs)->isVisible());
        QVERIFY(!view.find(u"noItems"_qs)->isVisible());
        reports.release(Call::report);
        QTRY_VERIFY(view.find(u"Alpha_Disclosure"_qs));
        QVERIFY(!view.find(u"loadingIndicator"_qs)->isVisible());
        QVERIFY(!view.find(u"noItems"_qs)->isVisible());
    }
};

QTEST_MAIN(TestKonsaServiceSystemPolicyAllFiles)
#include "tst_KonsaServiceSystemPolicyAllFiles.moc"
