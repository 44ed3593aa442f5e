// The provider's consent records: the record query, filing, counts and summaries.

#include "PrivacyServicesProvider.h"

#include "KonsaServiceIDs.h"
#include "LocalizedFormat.h"
#include "Logging.h"
#include "Platform/KonsaService.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QDir>
#include <QPointer>
#include <QSet>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

using namespace KonsaServiceID;

struct PrivacyServicesProvider::PendingRecord {
    KonsaRecord record;
    QString konsaID;
    // For bundle and path subjects: the app's path, or none when no installed bundle has the
    // identifier. Other subjects are filed as they are.
    std::optional<QString> path;
};

namespace {

// Records filed between two turns of the event loop.
constexpr qsizetype kFilingChunk = 4096;

// The path under which a bundle or path subject is filed; none when the bundle is not installed.
class PathResolver {
public:
    explicit PathResolver(std::shared_ptr<Platform::Workspace> workspace) : m_workspace(std::move(workspace)) {}

    std::optional<QString> resolve(const KonsaRecord& record)
    {
        if (record.identifierType == KonsaIdentifierType::bundleID) {
            auto found = m_bundlePaths.constFind(record.identifier);
            if (found == m_bundlePaths.cend())
                found = m_bundlePaths.insert(record.identifier, m_workspace->applicationPath(record.identifier));
            return found->isEmpty() ? std::nullopt : std::optional<QString>(*found);
        }
        // The bundle found at a path has that path; only a path written another way (a trailing
        // slash, "." or "..") needs a look at the file system.
        const QString clean = QDir::cleanPath(record.identifier);
        if (clean != record.identifier && m_workspace->bundleInfo(record.identifier))
            return clean;
        return record.identifier;
    }

private:
    std::shared_ptr<Platform::Workspace> m_workspace;
    QHash<QString, QString> m_bundlePaths;
};

const QStringList& fixedQueriedIDs()
{
    static const QStringList ids{kKonsaServicePostEvent,
                                 kKonsaServiceSystemPolicyDesktopFolder,
                                 kKonsaServiceSystemPolicyDownloadsFolder,
                                 kKonsaServiceSystemPolicyNetworkVolumes,
                                 kKonsaServiceSystemPolicyRemovableVolumes,
                                 kKonsaServiceFileProviderDomain,
                                 kKonsaServiceAudioCapture,
                                 kKonsaServiceWattloGuidance};
    return ids;
}

} // namespace

QStringList PrivacyServicesProvider::queriedServiceIDs() const
{
    QStringList ids = m_serviceIDToKonsaDictionary.values();
    ids += fixedQueriedIDs();
    return ids;
}

// ---- the record query ----------------------------------------------------------------------

QCoro::Task<> PrivacyServicesProvider::loadAuthorizationStates(QStringList ids)
{
    const quint64 generation = ++m_recordQueryGeneration;
    const QStringList services = queriedServiceIDs();
    const QPointer<PrivacyServicesProvider> self(this);
    struct Result {
        bool connected = false;
        QList<PendingRecord> records;
    };
    // The future is made before it is awaited: temporaries inside a co_await expression are
    // not safe with every compiler.
    QFuture<Result> reading = QtConcurrent::run([konsa = Platform::services().konsa, workspace = Platform::services().workspace,
                                                 services] {
        Result read;
        PathResolver resolver(workspace);
        read.connected = konsa->recordsByServices(services, [&](Platform::KonsaRecordPtr record, std::optional<QString> error) {
            if (error || !record) {
                qCCritical(lcSharedLog).noquote() << "Failed konsa failed with error " + error.value_or(QStringLiteral("nil")) + ".";
                return;
            }
            if (!record->subject || !record->subjectAttributedEntityPath || !record->hasServiceObject)
                return;
            // Event-posting grants are shown with the accessibility grants.
            const QString& name = record->service == kKonsaServicePostEvent ? kKonsaServiceAccessibility : record->service;
            KonsaRecord entry(name, record);
            qCCritical(lcSharedLog).noquote() << "new entry: " + name + u' ' + entry.identifier + u' ' + caseName(entry.access);
            std::optional<QString> path;
            if (entry.identifierType == KonsaIdentifierType::bundleID || entry.identifierType == KonsaIdentifierType::path)
                path = resolver.resolve(entry);
            read.records.append(PendingRecord{std::move(entry), name, std::move(path)});
        });
        return read;
    });
    Result result = co_await reading;
    if (!self || generation != m_recordQueryGeneration || !result.connected)
        co_return;  // gone, superseded, or no connection: nothing changes

    for (const QString& id : std::as_const(ids)) {
        m_konsaIDToAppRecords.insert(id, {});
        m_recordPositions.remove(id);
    }
    emit konsaIDToAppRecordsChanged();

    // Filed in chunks, so that the GUI stays responsive with many records; a newer query that
    // starts in between takes over and the rest of this one is dropped.
    for (qsizetype start = 0; start < result.records.size(); start += kFilingChunk) {
        if (start > 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!self || generation != m_recordQueryGeneration)
                co_return;
        }
        const qsizetype end = std::min(result.records.size(), start + kFilingChunk);
        for (qsizetype i = start; i < end; ++i)
            file(result.records.at(i));
        emit konsaIDToAppRecordsChanged();
    }
}

// ---- filing --------------------------------------------------------------------------------

void PrivacyServicesProvider::add(const KonsaRecord& record, const QString& konsaID)
{
    PendingRecord pending{record, konsaID, std::nullopt};
    if (record.identifierType == KonsaIdentifierType::bundleID || record.identifierType == KonsaIdentifierType::path)
        pending.path = PathResolver(Platform::services().workspace).resolve(record);
    file(pending);
    emit konsaIDToAppRecordsChanged();
}

void PrivacyServicesProvider::file(const PendingRecord& pending)
{
    const KonsaRecord& record = pending.record;
    switch (record.identifierType) {
    case KonsaIdentifierType::bundleID:
        if (!pending.path) {
            qCWarning(lcSharedLog).noquote() << "No path found for record " + record.description();
            return;
        }
        fileAt(record, pending.konsaID, *pending.path);
        return;
    case KonsaIdentifierType::path:
        fileAt(record, pending.konsaID, pending.path.value_or(record.identifier));
        return;
    default:
        break;
    }
    QList<KonsaRecord>& list = m_konsaIDToAppRecords[pending.konsaID];
    list.append(record);
}

void PrivacyServicesProvider::fileAt(const KonsaRecord& record, const QString& konsaID, const QString& path)
{
    KonsaRecord filed = record;
    filed.identifier = path;
    filed.identifierType = KonsaIdentifierType::path;
    if (konsaID != kKonsaServiceOrvaneEvents) {
        const qsizetype position = firstPosition(konsaID, path);
        if (position >= 0) {
            m_konsaIDToAppRecords[konsaID][position].merge(filed);
            return;
        }
    }
    m_konsaIDToAppRecords[konsaID].append(std::move(filed));
}

qsizetype PrivacyServicesProvider::firstPosition(const QString& konsaID, const QString& identifier)
{
    const auto list = m_konsaIDToAppRecords.constFind(konsaID);
    if (list == m_konsaIDToAppRecords.cend())
        return -1;
    PathIndex& index = m_recordPositions[konsaID];
    const auto catchUp = [&] {
        if (index.indexed > list->size())
            index = {};  // the list was replaced
        for (qsizetype i = index.indexed; i < list->size(); ++i) {
            const QString& id = list->at(i).identifier;
            if (!index.positions.contains(id))
                index.positions.insert(id, i);
        }
        index.indexed = list->size();
    };
    catchUp();
    auto found = index.positions.constFind(identifier);
    if (found != index.positions.cend() && list->at(*found).identifier != identifier) {
        index = {};  // out of step with the list: build it again
        catchUp();
        found = index.positions.constFind(identifier);
    }
    return found == index.positions.cend() ? -1 : *found;
}

// ---- counts and summaries ------------------------------------------------------------------

PrivacyServicesProvider::AccessCounts PrivacyServicesProvider::accessCounts(const QString& konsaID) const
{
    QSet<QString> full, addOnly, limited;
    const auto count = [&](const QList<KonsaRecord>& records, bool photosAdd) {
        for (const KonsaRecord& r : records) {
            switch (r.access) {
            case KonsaAccess::limited:
                limited.insert(r.identifier);
                break;
            case KonsaAccess::addOnly:
                addOnly.insert(r.identifier);
                break;
            case KonsaAccess::full:
                (photosAdd ? addOnly : full).insert(r.identifier);
                break;
            case KonsaAccess::none:
                break;
            }
        }
    };
    const auto own = m_konsaIDToAppRecords.constFind(konsaID);
    if (own != m_konsaIDToAppRecords.cend()) {
        count(*own, false);
        QStringList related;
        if (konsaID == kKonsaServiceSystemPolicyDocumentsFolder)
            related = {kKonsaServiceSystemPolicyDesktopFolder, kKonsaServiceSystemPolicyDownloadsFolder,
                       kKonsaServiceSystemPolicyNetworkVolumes, kKonsaServiceSystemPolicyRemovableVolumes,
                       kKonsaServiceSystemPolicyAllFiles, kKonsaServiceFileProviderDomain};
        else if (konsaID == kKonsaServiceSarvine)
            related = {kKonsaServiceWattloGuidance};
        for (const QString& id : std::as_const(related)) {
            const auto list = m_konsaIDToAppRecords.constFind(id);
            if (list != m_konsaIDToAppRecords.cend())
                count(*list, false);
        }
    }
    if (konsaID == kKonsaServicePhotos) {
        const auto added = m_konsaIDToAppRecords.constFind(kKonsaServicePhotosAdd);
        if (added != m_konsaIDToAppRecords.cend())
            count(*added, true);
    }
    return {int(full.size()), int(addOnly.size()), int(limited.size())};
}

QString PrivacyServicesProvider::accessSummaryText(int full, int limited, int addOnly, const QString& konsaID)
{
    const QString f = QString::number(qint64(full));
    const QString l = QString::number(qint64(limited));
    const QString a = QString::number(qint64(addOnly));
    if (full == 0) {
        if (limited == 0 && addOnly == 0)
            //: Descriptive Text, indicating no apps
            //% "None"
            return qtTrId("None");
        if (limited > 0 && addOnly > 0)
            //: Descriptive Text, first variable number of apps with limited access, second variable number of apps with add only access.
            //% "%1 limited, %2 add only"
            return fillPlaceholders(qtTrId("%lld limited, %lld add only"), {l, a});
        if (limited > 0)
            //: Descriptive Text, first variable number of apps with limited access.
            //% "%1 limited"
            return fillPlaceholders(qtTrId("%lld limited"), {l});
        //: Descriptive Text, first variable number of apps with add only access
        //% "%1 add only"
        return fillPlaceholders(qtTrId("%lld add only"), {a});
    }
    if (limited > 0 && addOnly > 0)
        //: Descriptive Text, first variable number of apps with full access, second variable number of apps with limited access, third variable number of apps with add only access.
        //% "%1 full access, %2 limited, %3 add only"
        return fillPlaceholders(qtTrId("%lld full access, %lld limited, %lld add only"), {f, l, a});
    if (limited > 0)
        //: Descriptive Text, first variable number of apps with full access, second variable number of apps with limited access.
        //% "%1 full access, %2 limited"
        return fillPlaceholders(qtTrId("%lld full access, %lld limited"), {f, l});
    if (addOnly > 0)
        //: Descriptive Text, first variable number of apps with full access, second variable number of apps with add only access.
        //% "%1 full access, %2 add only"
        return fillPlaceholders(qtTrId("%lld full access, %lld add only"), {f, a});
    if (konsaID == kKonsaServiceSystemPolicyDocumentsFolder || konsaID == kKonsaServiceSarvine ||
        konsaID == kKonsaServiceMediaLibrary) {
        if (full == 1)
            //: Descriptive Text, single app with full access.
            //% "%1 app"
            return fillPlaceholders(qtTrId("%lld app"), {QStringLiteral("1")});
        //: Descriptive Text, first variable number of apps with full access.
        //% "%1 apps"
        return fillPlaceholders(qtTrId("%lld apps"), {f});
    }
    //: Descriptive Text, first variable number of apps with full access.
    //% "%1 full access"
    return fillPlaceholders(qtTrId("%lld full access"), {f});
}

int PrivacyServicesProvider::appsWithAccessCount(const QString& konsaID) const
{
    const auto own = m_konsaIDToAppRecords.constFind(konsaID);
    if (own == m_konsaIDToAppRecords.cend())
        return 0;
    QSet<QString> apps;
    const auto count = [&apps](const QList<KonsaRecord>& records) {
        for (const KonsaRecord& r : records)
            if (r.access != KonsaAccess::none)
                apps.insert(r.identifier);
    };
    count(*own);
    if (konsaID == kKonsaServiceScreenCapture) {
        const auto audio = m_konsaIDToAppRecords.constFind(kKonsaServiceAudioCapture);
        if (audio != m_konsaIDToAppRecords.cend())
            count(*audio);
    }
    return int(apps.size());
}
