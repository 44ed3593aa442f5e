// The provider's consent records: the record query, filing, counts and summaries.

#include "PrivacyServicesProvider.h"

#include "KonsaServiceIDs.h"
#include "Support/FreedMemory.h"
#include "Support/LocalizedFormat.h"
#include "Support/LogWriter.h"
#include "Support/Logging.h"
#include "Support/SerialQueue.h"
#include "Platform/KonsaService.h"
#include "Platform/Platform.h"
#include "Platform/SafeText.h"
#include "Platform/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSet>
#include <QStringBuilder>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

using namespace KonsaServiceID;

struct PrivacyServicesProvider::PendingRecord {
    KonsaRecord record;
    QString konsaID;
    // For bundle and path subjects: the app's path, or none when no installed bundle has the
    // identifier. Other subjects are filed as they are.
    std::optional<QString> path;
    // Where the query's own filing puts the record in its service's list, worked out beside the
    // reading: merged into the record at that position, or appended as that position.
    qsizetype mergeAt = -1;
    qsizetype appendAt = -1;
};

// The query's filing, planned off the GUI thread: the lists of the queried services start empty
// and only the query files into them, so where each record goes is known before it is filed.
class PrivacyServicesProvider::FilingPlan {
public:
    void plan(PendingRecord& pending)
    {
        const KonsaRecord& record = pending.record;
        const bool appSubject = record.identifierType == KonsaIdentifierType::bundleID
                                || record.identifierType == KonsaIdentifierType::path;
        if (appSubject && !pending.path)
            return;  // not filed
        Service& service = m_services[pending.konsaID];
        if (appSubject && pending.konsaID != KonsaServiceID::kKonsaServiceOrvaneEvents) {
            const QString key = filingKey(pending.konsaID, *pending.path, record);
            const auto found = service.positions.constFind(key);
            if (found != service.positions.cend()) {
                pending.mergeAt = *found;
                return;
            }
            service.positions.insert(key, service.size);
        }
        pending.appendAt = service.size++;
    }

private:
    struct Service {
        QHash<QString, qsizetype> positions;
        qsizetype size = 0;
    };
    QHash<QString, Service> m_services;
};

namespace {

// The path under which a path subject is filed: the bundle found at a path has that path; only a
// path written another way (a trailing slash, "." or "..") needs a look at the file system.
QString pathSubjectPath(const Platform::Workspace& workspace, const QString& identifier)
{
    const QString clean = QDir::cleanPath(identifier);
    if (clean != identifier && workspace.bundleInfo(identifier))
        return clean;
    return identifier;
}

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

namespace {
constexpr qsizetype kBatchSize = 512;

// A line of the query's log, kept as its fields until the log's writer writes it. The writer may
// trail the reading by many batches: a line holds no more than its own few fields.
struct RecordLine {
    enum class Kind : quint8 { newEntry, failed, noPath };
    QString service;  // a new entry: the service the record is filed under
    // A new entry's subject; for a failed read, the error; for a record no installed app has,
    // the record as read (its description).
    QString identifier;
    KonsaAccess access = KonsaAccess::none;
    Kind kind = Kind::newEntry;
};

// Hands the lines over to the log's writer, which writes them in order after those handed over
// before. Nothing waits for them: the records go on to be filed and counted meanwhile.
void writeRecordLines(LogWriter::Source& log, QList<RecordLine>& lines)
{
    if (lines.isEmpty())
        return;
    log.post([lines = std::exchange(lines, {})] {
        // Each line is built in one buffer and handed to the log as it stands (no stream).
        QString text;
        for (const RecordLine& line : lines) {
            text.clear();
            switch (line.kind) {
            case RecordLine::Kind::failed:
                text += u"Failed konsa failed with error " % Platform::SafeText::escaped(line.identifier) % u'.';
                qCCritical(lcSharedLog, "%ls", qUtf16Printable(text));
                break;
            case RecordLine::Kind::newEntry:
                text += u"new entry: " % line.service % u' ' % Platform::SafeText::escaped(line.identifier) % u' '
                        % caseName(line.access);
                qCCritical(lcSharedLog, "%ls", qUtf16Printable(text));
                break;
            case RecordLine::Kind::noPath:
                text += u"No path found for record " % Platform::SafeText::escaped(line.identifier);
                qCWarning(lcSharedLog, "%ls", qUtf16Printable(text));
                break;
            }
        }
    });
}
} // namespace

void PrivacyServicesProvider::stopRecordQuery()
{
    ++m_recordQueryGeneration;
    if (m_recordQueryStop)
        m_recordQueryStop->store(true);
}

void PrivacyServicesProvider::setReadingRecords(bool reading)
{
    if (m_readingRecords == reading)
        return;
    m_readingRecords = reading;
    emit readingRecordsChanged();
}

QCoro::Task<> PrivacyServicesProvider::loadAuthorizationStates(QStringList ids)
{
    stopRecordQuery();  // the query this one supersedes need not read on
    // A load still running at quit is dropped, so that it ends at once.
    if (!m_quitWatch)
        m_quitWatch = connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                              &PrivacyServicesProvider::stopRecordQuery);
    const quint64 generation = m_recordQueryGeneration;
    const auto stop = std::make_shared<std::atomic_bool>(false);
    m_recordQueryStop = stop;
    const QStringList services = queriedServiceIDs();
    const QPointer<PrivacyServicesProvider> self(this);
    setReadingRecords(true);

    // The reading thread hands its records over in small batches, queued to this object, so
    // filing starts while the database is still being read and the GUI stays responsive. They are
    // queued to the application object, so they arrive in order (the batches, then the end) and
    // the end always arrives; each checks on the GUI thread that the provider and its query are
    // still current.
    auto finished = std::make_shared<QPromise<void>>();
    finished->start();
    QFuture<void> done = finished->future();
    auto resetDone = std::make_shared<bool>(false);  // GUI thread only
    const auto resetLists = [self, ids, resetDone] {
        if (*resetDone)
            return;
        *resetDone = true;
        // Every queried service gets an entry, empty until its records arrive.
        for (const QString& id : ids) {
            // A list the services still hold is left to them: the new one starts with room for
            // as many records as the last query filed, which is what a query mostly finds again.
            QList<KonsaRecord>& list = self->m_konsaIDToAppRecords[id];
            const qsizetype filed = list.size();
            list = QList<KonsaRecord>();
            list.reserve(filed);
            self->m_recordPositions.remove(id);
        }
        emit self->konsaIDToAppRecordsChanged();
    };
    const auto current = [self, generation] { return self && generation == self->m_recordQueryGeneration; };

    QThreadPool::globalInstance()->start([self, current, resetLists, finished, stop, konsa = Platform::services().konsa,
                                          workspace = Platform::services().workspace, services, log = m_recordLog] {
        QList<PendingRecord> batch;
        // Plans where each batch's records go and hands the batch to the GUI thread, beside the
        // reading of the next one; the end of the query comes after the last batch.
        SerialQueue planning;
        const auto filing = std::make_shared<FilingPlan>();
        QList<RecordLine> lines;  // the log lines of the batch, written by the log's writer
        // The bundle identifiers of the batch's bundle subjects without an attributed location,
        // looked up together. Batch by batch: a batch's few look-ups stay in the cache, where one
        // table of every app read so far would not.
        QSet<QString> bundles;
        bundles.reserve(kBatchSize);
        const auto flush = [&] {
            if (!bundles.isEmpty()) {
                const QHash<QString, QString> installed = workspace->applicationPaths(bundles);
                bundles.clear();
                bundles.reserve(kBatchSize);
                for (PendingRecord& pending : batch) {
                    if (pending.record.identifierType != KonsaIdentifierType::bundleID || pending.path)
                        continue;
                    const auto path = installed.constFind(pending.record.identifier);
                    if (path != installed.cend() && !path->isEmpty())
                        pending.path = *path;
                    else  // said after the batch's "new entry" lines, its own among them
                        lines.append(RecordLine{{}, pending.record.description(), KonsaAccess::none, RecordLine::Kind::noPath});
                }
            }
            writeRecordLines(*log, lines);
            planning.run([filing, stop, current, resetLists, self, records = std::exchange(batch, {})]() mutable {
                if (stop->load(std::memory_order_relaxed))
                    return;
                for (PendingRecord& pending : records)
                    filing->plan(pending);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [current, resetLists, self, records = std::move(records)]() mutable {
                        if (!current())
                            return;  // superseded: a newer query files the records
                        resetLists();
                        for (PendingRecord& pending : records)
                            self->file(std::move(pending));
                        emit self->konsaIDToAppRecordsChanged();
                    },
                    Qt::QueuedConnection);
            });
            batch.reserve(kBatchSize);
        };
        batch.reserve(kBatchSize);
        const bool connected = konsa->recordsByServices(services, [&](Platform::KonsaRecordPtr record, std::optional<QString> error) {
            if (stop->load(std::memory_order_relaxed))
                return;
            if (error || !record) {
                lines.append(RecordLine{QString(), error.value_or(QStringLiteral("nil")), KonsaAccess::none, RecordLine::Kind::failed});
                return;
            }
            if (!record->subject || !record->hasSubjectAttributedEntity || !record->hasServiceObject)
                return;
            // Event-posting grants are shown with the accessibility grants.
            const QString& name = record->service == kKonsaServicePostEvent ? kKonsaServiceAccessibility : record->service;
            KonsaRecord entry(name, record);
            lines.append(RecordLine{name, entry.identifier, entry.access, RecordLine::Kind::newEntry});
            std::optional<QString> path;
            if (entry.identifierType == KonsaIdentifierType::bundleID) {
                // The consent service hands over where the app it attributes the record to is
                // installed; only an app it found no location for is looked up here.
                if (record->subjectAttributedEntityPath && !record->subjectAttributedEntityPath->isEmpty())
                    path = *record->subjectAttributedEntityPath;
                else
                    bundles.insert(entry.identifier);
            } else if (entry.identifierType == KonsaIdentifierType::path) {
                path = pathSubjectPath(*workspace, entry.identifier);
            }
            batch.append(PendingRecord{std::move(entry), name, std::move(path)});
            if (batch.size() >= kBatchSize)
                flush();
        });
        if (connected && !batch.isEmpty())
            flush();
        // The last lines go to the log's writer; the query's end does not wait for them.
        writeRecordLines(*log, lines);
        planning.run([self, current, resetLists, finished, connected] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, current, resetLists, finished, connected] {
                    if (current()) {
                        if (connected)
                            resetLists();  // a query that found nothing still empties its lists
                        self->setReadingRecords(false);
                    }
                    finished->finish();
                    // The batches and the reading's tables are freed by now.
                    FreedMemory::releaseSoon();
                },
                Qt::QueuedConnection);
        });
    });

    co_await done;
}

// ---- filing --------------------------------------------------------------------------------

void PrivacyServicesProvider::add(const KonsaRecord& record, const QString& konsaID)
{
    PendingRecord pending{record, konsaID, std::nullopt};
    auto& workspace = Platform::workspace();
    if (record.identifierType == KonsaIdentifierType::bundleID) {
        const QString path = workspace.applicationPath(record.identifier);
        if (path.isEmpty()) {
            qCWarning(lcSharedLog).noquote() << "No path found for record " + Platform::SafeText::escaped(record.description());
            return;
        }
        pending.path = path;
    } else if (record.identifierType == KonsaIdentifierType::path) {
        pending.path = pathSubjectPath(workspace, record.identifier);
    }
    file(std::move(pending));
    emit konsaIDToAppRecordsChanged();
}

void PrivacyServicesProvider::file(PendingRecord pending)
{
    KonsaRecord& record = pending.record;
    switch (record.identifierType) {
    case KonsaIdentifierType::bundleID:
        if (!pending.path)
            return;  // not filed: the query's log has said so after the record's own line
        fileAt(std::move(record), pending.konsaID, *pending.path, pending.mergeAt, pending.appendAt);
        return;
    case KonsaIdentifierType::path: {
        const QString path = pending.path.value_or(record.identifier);
        fileAt(std::move(record), pending.konsaID, path, pending.mergeAt, pending.appendAt);
        return;
    }
    default:
        break;
    }
    m_konsaIDToAppRecords[pending.konsaID].append(std::move(record));
}

void PrivacyServicesProvider::fileAt(KonsaRecord record, const QString& konsaID, const QString& path, qsizetype mergeAt,
                                     qsizetype appendAt)
{
    record.identifier = path;
    record.identifierType = KonsaIdentifierType::path;
    // Where the query planned it, while the list is as the plan expects.
    QList<KonsaRecord>& list = m_konsaIDToAppRecords[konsaID];
    if (appendAt >= 0 && appendAt == list.size()) {
        list.append(std::move(record));
        return;
    }
    if (mergeAt >= 0 && mergeAt < list.size()
        && filingKey(konsaID, list.at(mergeAt).identifier, list.at(mergeAt)) == filingKey(konsaID, path, record)) {
        list[mergeAt].merge(record);
        return;
    }
    if (konsaID != kKonsaServiceOrvaneEvents) {
        const qsizetype position = firstPosition(konsaID, filingKey(konsaID, path, record));
        if (position >= 0) {
            m_konsaIDToAppRecords[konsaID][position].merge(record);
            return;
        }
    }
    m_konsaIDToAppRecords[konsaID].append(std::move(record));
}

QString PrivacyServicesProvider::filingKey(const QString& konsaID, const QString& path, const KonsaRecord& record)
{
    if (konsaID != kKonsaServiceFileProviderDomain)
        return path;
    return path + QChar(0) + record.indirectObjectIdentityFileProviderIdentifier.value_or(QString());
}

qsizetype PrivacyServicesProvider::firstPosition(const QString& konsaID, const QString& key)
{
    const auto list = m_konsaIDToAppRecords.constFind(konsaID);
    if (list == m_konsaIDToAppRecords.cend())
        return -1;
    PathIndex& index = m_recordPositions[konsaID];
    const auto catchUp = [&] {
        if (index.indexed > list->size())
            index = {};  // the list was replaced
        index.positions.reserve(list->size());
        for (qsizetype i = index.indexed; i < list->size(); ++i) {
            const QString id = filingKey(konsaID, list->at(i).identifier, list->at(i));
            if (!index.positions.contains(id))
                index.positions.insert(id, i);
        }
        index.indexed = list->size();
    };
    catchUp();
    auto found = index.positions.constFind(key);
    if (found != index.positions.cend() && filingKey(konsaID, list->at(*found).identifier, list->at(*found)) != key) {
        index = {};  // out of step with the list: build it again
        catchUp();
        found = index.positions.constFind(key);
    }
    return found == index.positions.cend() ? -1 : *found;
}

// ---- counts and summaries ------------------------------------------------------------------

PrivacyServicesProvider::AccessCounts PrivacyServicesProvider::accessCounts(const RecordMap& records, const QString& konsaID)
{
    // The identifiers are looked at, not copied: the records hold them.
    QSet<QStringView> full, addOnly, limited;
    const auto count = [&](const QList<KonsaRecord>& list, bool photosAdd) {
        for (const KonsaRecord& r : list) {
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
    const auto own = records.constFind(konsaID);
    if (own != records.cend()) {
        count(*own, false);
        QStringList related;
        if (konsaID == kKonsaServiceSystemPolicyDocumentsFolder)
            related = {kKonsaServiceSystemPolicyDesktopFolder, kKonsaServiceSystemPolicyDownloadsFolder,
                       kKonsaServiceSystemPolicyNetworkVolumes, kKonsaServiceSystemPolicyRemovableVolumes,
                       kKonsaServiceSystemPolicyAllFiles, kKonsaServiceFileProviderDomain};
        else if (konsaID == kKonsaServiceSarvine)
            related = {kKonsaServiceWattloGuidance};
        for (const QString& id : std::as_const(related)) {
            const auto list = records.constFind(id);
            if (list != records.cend())
                count(*list, false);
        }
    }
    if (konsaID == kKonsaServicePhotos) {
        const auto added = records.constFind(kKonsaServicePhotosAdd);
        if (added != records.cend())
            count(*added, true);
    }
    return {int(full.size()), int(addOnly.size()), int(limited.size())};
}

QString PrivacyServicesProvider::accessSummaryText(int full, int limited, int addOnly, const QString& konsaID)
{
    const QString f = formattedCount(full);
    const QString l = formattedCount(limited);
    const QString a = formattedCount(addOnly);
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
            return fillPlaceholders(qtTrId("%lld app"), {formattedCount(1)});
        //: Descriptive Text, first variable number of apps with full access.
        //% "%1 apps"
        return fillPlaceholders(qtTrId("%lld apps"), {f});
    }
    //: Descriptive Text, first variable number of apps with full access.
    //% "%1 full access"
    return fillPlaceholders(qtTrId("%lld full access"), {f});
}

int PrivacyServicesProvider::appsWithAccessCount(const RecordMap& records, const QString& konsaID)
{
    const auto own = records.constFind(konsaID);
    if (own == records.cend())
        return 0;
    QSet<QStringView> apps;  // looked at, not copied: the records hold them
    apps.reserve(own->size());
    const auto count = [&apps](const QList<KonsaRecord>& list) {
        for (const KonsaRecord& r : list)
            if (r.access != KonsaAccess::none)
                apps.insert(r.identifier);
    };
    count(*own);
    if (konsaID == kKonsaServiceScreenCapture) {
        const auto audio = records.constFind(kKonsaServiceAudioCapture);
        if (audio != records.cend())
            count(*audio);
    }
    return int(apps.size());
}
