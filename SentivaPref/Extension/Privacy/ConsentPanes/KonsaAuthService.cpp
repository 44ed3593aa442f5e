#include "KonsaAuthService.h"

#include "Support/Logging.h"
#include "Support/PendingLoads.h"
#include "PaneEngine.h"
#include "Platform/KonsaService.h"
#include "Platform/Platform.h"

#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// Texts of the calendars and pasteboard pages.
//% "The apps below may use your calendars, each as far as its choice allows."
[[maybe_unused]] const char* const kCalendarsSummary = QT_TRID_NOOP("CALENDARS_SUMMARY");
//% "No app has asked to use your calendars yet."
[[maybe_unused]] const char* const kCalendarsEmpty = QT_TRID_NOOP("CALENDARS_EMPTY_APP_LIST");
//% "“%1” can use your calendars after it quits"
[[maybe_unused]] const char* const kCalendarsQuitAllow = QT_TRID_NOOP("CALENDARS_QUIT_ALLOW_TITLE");
//% "“%1” can keep using your calendars until it quits"
[[maybe_unused]] const char* const kCalendarsQuitRevoke = QT_TRID_NOOP("CALENDARS_QUIT_REVOKE_TITLE");
//% "Choose whether the apps below may read what you copy, or must ask first."
[[maybe_unused]] const char* const kPasteboardSummary = QT_TRID_NOOP("PASTEBOARD_ACCESS_SUMMARY");
//% "No app has asked to paste what other apps copied yet."
[[maybe_unused]] const char* const kPasteboardEmpty = QT_TRID_NOOP("PASTEBOARD_ACCESS_EMPTY_APP_LIST");
//% "“%1” can paste from other apps after it quits"
[[maybe_unused]] const char* const kPasteboardQuitAllow = QT_TRID_NOOP("PASTEBOARD_ACCESS_QUIT_ALLOW_TITLE");
//% "“%1” can keep pasting from other apps until it quits"
[[maybe_unused]] const char* const kPasteboardQuitRevoke = QT_TRID_NOOP("PASTEBOARD_ACCESS_QUIT_REVOKE_TITLE");

} // namespace

KonsaAuthService::KonsaAuthService(const QString& konsaID, const QString& nameLocKey, const IconSource& icon,
                                   bool hiddenWhenEmpty, std::optional<QStringList> elementKey,
                                   ItemFactory itemFactory, QObject* parent)
    : PrivacyService(nameLocKey, icon, hiddenWhenEmpty, std::move(elementKey), std::nullopt, parent)
    , m_konsaID(konsaID)
    , m_itemFactory(std::move(itemFactory))
{
}

KonsaAuthService::KonsaAuthService(const QString& konsaID, const QString& nameLocKey, const IconSource& icon,
                                   bool hiddenWhenEmpty, std::optional<QStringList> elementKey, QObject* parent)
    : KonsaAuthService(
          konsaID, nameLocKey, icon, hiddenWhenEmpty, std::move(elementKey),
          [konsaID, nameLocKey](const QString& path, Platform::KonsaRecordPtr record) {
              return new ApplicationKonsaAuthItem(konsaID, nameLocKey, std::move(record), [](int level) { return level; },
                                                  path, std::nullopt, false, false,
                                                  PrivacyItem::PrivacyControlType::toggle, false);
          },
          parent)
{
}

std::optional<QList<KonsaAuthService::PathRecord>> KonsaAuthService::readRecords(const QString& konsaID)
{
    auto& konsa = Platform::konsa();
    if (!konsa.hasService(konsaID))
        return std::nullopt;
    QList<PathRecord> records;
    const bool connected =
        konsa.recordsByService(konsaID, [&records](Platform::KonsaRecordPtr record, std::optional<QString> error) {
            if (error)
                qCCritical(lcSharedLog).noquote() << *error;
            if (!record || !record->hasSubjectAttributedEntity || !record->subjectAttributedEntityPath)
                return;  // no attributed entity, or one without a path
            records.append({*record->subjectAttributedEntityPath, record});
        });
    if (!connected)
        return std::nullopt;
    return records;
}

QCoro::Task<QList<ApplicationItem*>> KonsaAuthService::fetchAuthItems(quint64 load)
{
    QPointer<KonsaAuthService> self(this);
    QFuture<std::optional<QList<PathRecord>>> reading =
        QtConcurrent::run([konsaID = m_konsaID] { return readRecords(konsaID); });
    const std::optional<QList<PathRecord>> records = co_await reading;
    // A load that a later one overtook builds nothing: the later one read newer records.
    if (!self || !isLatestLoad(load) || !records)
        co_return QList<ApplicationItem*>{};
    co_return rowsFor(*records);
}

QList<ApplicationItem*> KonsaAuthService::rowsFor(const QList<PathRecord>& records)
{
    QList<ApplicationItem*> rows;
    rows.reserve(records.size());
    QSet<QString> listed;
    for (const PathRecord& entry : records) {
        if (listed.contains(entry.path))
            continue;  // one row per app
        listed.insert(entry.path);
        ApplicationKonsaAuthItem* row = m_appDict.value(entry.path);
        // A record of another format gives the row other controls: it is made anew.
        if (row && row->authRecord() && row->authRecord()->version == entry.record->version) {
            row->setAuthRecord(entry.record);
            rows.append(row);
            continue;
        }
        row = m_itemFactory(entry.path, entry.record);
        if (!row)
            continue;
        row->setParent(this);
        rows.append(row);
    }
    sortByLocalizedName(rows);
    return rows;
}

void KonsaAuthService::updateAppList(const QList<ApplicationItem*>& rows)
{
    const QList<ApplicationItem*> old = appList();
    setAppList(rows);
    setAppListIsReady(true);
    QHash<QString, ApplicationKonsaAuthItem*> dict;
    for (ApplicationItem* row : rows) {
        if (auto* item = qobject_cast<ApplicationKonsaAuthItem*>(row))
            dict.insert(item->path(), item);
    }
    m_appDict = dict;

    retireRowsLeaving(old);  // once the views have let go of them
}

QCoro::Task<> KonsaAuthService::loadAppList(std::function<void()> completion)
{
    QPointer<KonsaAuthService> self(this);
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("app list of ") + name());
    const quint64 load = m_loads.begin(std::move(completion));
    const QList<ApplicationItem*> rows = co_await fetchAuthItems(load);
    // One that a later load overtook is completed when that one publishes.
    if (!self || !isLatestLoad(load))
        co_return;
    updateAppList(rows);
    m_loads.published(load);
}

ServiceContentView KonsaAuthService::contentView()
{
    if (!didLoad()) {
        QPointer<KonsaAuthService> self(this);
        loadAppList([self] {
            if (self)
                self->setDidLoad(true);
        });
    }
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/Framework/Rows/ApplicationKonsaAuthItemView.qml")), this};
}
