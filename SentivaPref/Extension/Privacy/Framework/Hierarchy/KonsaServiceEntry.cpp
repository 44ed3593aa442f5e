/*
 * Carries a switch change from request to storage for one entry of a service hierarchy.
 * requestState shows the wanted value at once and asks for authorization; apply then picks one of
 * four writes by the service string and the bookmark flag: file-provider domain, other indirect
 * object, bookmark revocation or plain application consent. The writes run as jobs on the
 * KonsaWrites queue and report a bool. The stored state moves on success alone, while finish
 * closes the request on either outcome, so each begin needs one finish as long as the entry lives.
 */
#include "KonsaServiceEntry.h"

#include "Support/AlertManager.h"
#include "Authentication/AuthenticationWindowDispatch.h"
#include "Support/Logging.h"
#include "Platform/KonsaService.h"
#include "Platform/Platform.h"
#include "Platform/RevocableBookmarkService.h"
#include "Platform/Workspace.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/KonsaWrites.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

QString describe(const std::optional<Platform::KonsaIdentity>& identity)
{
    if (!identity)
        return QStringLiteral("nil");
    return QStringLiteral("<identity %1 type %2>").arg(identity->identifier).arg(identity->type);
}

QString describeUrl(const QString& path)
{
    return path.isEmpty() ? QStringLiteral("nil") : QUrl::fromLocalFile(path).toString();
}

// What the indirect-object write found and did, worked out off the GUI thread.
struct IndirectWrite {
    QString subjectPath;
    QString indirectObjectPath;
    std::optional<Platform::KonsaIdentity> subjectIdentity;
    std::optional<Platform::KonsaIdentity> indirectObjectIdentity;
    bool attempted = false;
    bool written = false;
};

} // namespace

KonsaServiceEntry::KonsaServiceEntry(bool state, const QString& name, const QString& konsaService, bool isLocked,
                                     bool isBookmark, const QString& applicationPath,
                                     std::optional<KonsaRecord> konsaRecord, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_name(name)
    , m_konsaService(konsaService)
    , m_isLocked(isLocked)
    , m_isBookmark(isBookmark)
    , m_applicationPath(applicationPath)
    , m_konsaRecord(std::move(konsaRecord))
{
}

// Covers file-provider domains as well, so code that must tell the two apart has to test for the
// domain service first, as applyIndirectObject does. Service names match regardless of case.
bool KonsaServiceEntry::isIndirectObjectService(const QString& konsaService)
{
    return isFileProviderDomainService(konsaService)
           || konsaService.compare(KonsaServiceID::kKonsaServiceOrvaneEvents, Qt::CaseInsensitive) == 0;
}

bool KonsaServiceEntry::isFileProviderDomainService(const QString& konsaService)
{
    return konsaService.compare(KonsaServiceID::kKonsaServiceFileProviderDomain, Qt::CaseInsensitive) == 0;
}

// Calls done, when one is given, on each way out: at once if there is nothing to change, otherwise
// after the authorization and any write have ended. Asking an entry that is on to be on again
// starts no authentication.
void KonsaServiceEntry::requestState(bool state, Completion done)
{
    if (state == m_state) {
        if (done)
            done();
        return;
    }
    // Bookmarks can only be given up: turning a bookmark entry on has nothing to apply.
    if (m_isBookmark && state && !isIndirectObjectService(m_konsaService)) {
        emit shownStateChanged();  // the switch shows the stored state again
        if (done)
            done();
        return;
    }

    begin(state);
    QPointer<KonsaServiceEntry> self(this);
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [self, state, done](std::shared_ptr<Platform::Authorization> authorization,
                            std::optional<Platform::Error> error, QWindow*) {
            const bool authorized = authorization && !error;
            auto next = [self, state, done, authorized] {
                if (!self) {
                    // The entry is gone, but the caller still waits for its completion.
                    if (done)
                        done();
                    return;
                }
                if (!authorized) {
                    self->finish(done);
                    return;
                }
                self->apply(state, done);
            };
            // Queued on the application object rather than the entry, so the step still runs and
            // done is called if the entry is destroyed before the event is delivered.
            QCoreApplication* app = QCoreApplication::instance();
            if (QThread::currentThread() == app->thread())
                next();
            else
                QMetaObject::invokeMethod(app, std::move(next), Qt::QueuedConnection);
        });
}

// Leaves m_state untouched: the wish is kept apart in m_requested until the write succeeds. A
// count instead of a flag lets requests overlap: two begins and one finish leave one in flight.
void KonsaServiceEntry::begin(bool value)
{
    m_requested = value;
    ++m_inFlight;
    emit shownStateChanged();
}

// Emits after a refusal too, so that views read the shown state again. The count cannot fall below
// zero, and done runs last, after listeners have been told.
void KonsaServiceEntry::finish(const Completion& done)
{
    if (m_inFlight > 0)
        --m_inFlight;
    emit shownStateChanged();
    if (done)
        done();
}

void KonsaServiceEntry::store(bool value)
{
    if (m_state == value)
        return;
    m_state = value;
    emit stateChanged();
}

// Takes done by value because the coroutine outlives the call that started it. The indirect-object
// test comes before the bookmark test, so an entry that is both is written as an indirect object,
// in line with the exception in requestState.
QCoro::Task<> KonsaServiceEntry::apply(bool value, Completion done)
{
    QPointer<KonsaServiceEntry> self(this);
    bool applied = false;
    if (isIndirectObjectService(m_konsaService))
        applied = co_await applyIndirectObject(value);
    else if (m_isBookmark)
        applied = co_await applyBookmark();
    else
        applied = co_await applyPlain(value);
    if (!self) {
        if (done)
            done();
        co_return;
    }
    // Stored before finish, so listeners of shownStateChanged already find the new state; after a
    // failure the old one stays.
    if (applied)
        self->store(value);
    self->finish(done);
}

// Turns two bundle identifiers into application paths, then into designated-requirement
// identities, and writes the consent of the subject towards the indirect object. False means a
// missing identifier, path or identity, or a refused write. No member is read after the await,
// since the entry may be gone by then.
QCoro::Task<bool> KonsaServiceEntry::applyIndirectObject(bool value)
{
    if (isFileProviderDomainService(m_konsaService))
        co_return co_await applyFileProviderDomain(value);
    if (!m_konsaRecord || !m_konsaRecord->subjectIdentityBundleIdentifier) {
        qCInfo(lcSharedLog).noquote() << "Missing subject identity bundle identifier!";
        co_return false;
    }
    if (!m_konsaRecord->indirectObjectIdentityBundleIdentifier) {
        qCInfo(lcSharedLog).noquote() << "Missing indirect object identity bundle identifier!";
        co_return false;
    }
    const QString subjectID = *m_konsaRecord->subjectIdentityBundleIdentifier;
    const QString indirectObjectID = *m_konsaRecord->indirectObjectIdentityBundleIdentifier;
    qCInfo(lcSharedLog).noquote() << "Subject ID: " + subjectID + ". Indirect Object ID: " + indirectObjectID + ".";

    // The job captures copies and not the entry, which may be destroyed while the job waits in the
    // queue.
    QFuture<IndirectWrite> writing = KonsaWrites::queue().run([service = m_konsaService, subjectID, indirectObjectID, value] {
        IndirectWrite write;
        write.subjectPath = Platform::workspace().applicationPath(subjectID);
        write.indirectObjectPath = Platform::workspace().applicationPath(indirectObjectID);
        if (write.subjectPath.isEmpty() || write.indirectObjectPath.isEmpty())
            return write;
        auto& konsa = Platform::konsa();
        write.subjectIdentity = konsa.designatedRequirementIdentity(write.subjectPath, subjectID);
        write.indirectObjectIdentity = konsa.designatedRequirementIdentity(write.indirectObjectPath, indirectObjectID);
        if (!write.subjectIdentity || !write.indirectObjectIdentity)
            return write;
        // Set once both identities are found, so false with both paths present means a missing
        // identity, and true with written false means a refusal.
        write.attempted = true;
        write.written = konsa.setForIndirectObject(service, *write.subjectIdentity, *write.indirectObjectIdentity, value);
        return write;
    });
    const IndirectWrite write = co_await writing;

    if (write.subjectPath.isEmpty() || write.indirectObjectPath.isEmpty()) {
        qCWarning(lcSharedLog).noquote() << "Missing required info! (Subject URL: " + describeUrl(write.subjectPath)
                                                + ", Indirect Object URL: " + describeUrl(write.indirectObjectPath) + ")";
        co_return false;
    }
    if (!write.attempted) {
        qCWarning(lcSharedLog).noquote() << "Missing required info! (Subject Identity Rep: "
                                                + describe(write.subjectIdentity) + ", Indirect Object Rep: "
                                                + describe(write.indirectObjectIdentity) + ")";
        co_return false;
    }
    if (!write.written) {
        qCCritical(lcSharedLog).noquote() << "KonsaAccessSetForIndirectObject failed for "
                                                 + describe(write.subjectIdentity) + " "
                                                 + describe(write.indirectObjectIdentity);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> KonsaServiceEntry::applyFileProviderDomain(bool value)
{
    // The grant is written for each stored record the row shows, under the subject it was stored
    // with (the app's bundle identifier, or its path), towards the domain.
    QList<Platform::KonsaIdentity> subjects;
    if (m_konsaRecord) {
        // Records without a subject or with an empty identifier are passed over: three records,
        // one of them without a subject, give two writes.
        for (const Platform::KonsaRecordPtr& stored : m_konsaRecord->authorizations()) {
            if (stored && stored->subject && !stored->subject->identifier.isEmpty())
                subjects.append(*stored->subject);
        }
    }
    // Also catches a missing record: the list stays empty then, so m_konsaRecord can be
    // dereferenced below.
    if (subjects.isEmpty()) {
        qCInfo(lcSharedLog).noquote() << "Missing subject identity!";
        co_return false;
    }
    if (!m_konsaRecord->indirectObjectIdentityFileProviderIdentifier) {
        qCInfo(lcSharedLog).noquote() << "Missing file provider domain identifier!";
        co_return false;
    }
    const Platform::KonsaIdentity domain{*m_konsaRecord->indirectObjectIdentityFileProviderIdentifier,
                                         Platform::kKonsaIdentityFileProvider};
    QFuture<std::optional<Platform::KonsaIdentity>> writing =
        KonsaWrites::queue().run([service = m_konsaService, subjects, domain, value]() -> std::optional<Platform::KonsaIdentity> {
            // Stops at the first refusal; one refused subject among several makes the whole change
            // count as failed, and the entry keeps its old state.
            for (const Platform::KonsaIdentity& subject : subjects) {
                if (!Platform::konsa().setForIndirectObject(service, subject, domain, value))
                    return subject;  // the one that refused
            }
            return std::nullopt;
        });
    const std::optional<Platform::KonsaIdentity> refused = co_await writing;
    if (refused) {
        qCCritical(lcSharedLog).noquote() << "KonsaAccessSetForIndirectObject failed for " + describe(refused)
                                                 + " " + describe(domain);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> KonsaServiceEntry::applyBookmark()
{
    // Reached only to turn the entry off: revoking is the one change bookmarks take.
    const QString bundleID = m_konsaService;
    QFuture<bool> revoking =
        KonsaWrites::queue().run([bundleID] { return Platform::bookmarks().revokeAllBookmarks(bundleID); });
    const bool revoked = co_await revoking;
    if (!revoked)
        qCCritical(lcSharedLog).noquote() << "revokeAllBookmarks failed for " + bundleID;
    co_return revoked;
}

QCoro::Task<bool> KonsaServiceEntry::applyPlain(bool value)
{
    // The shown records go along with the path and name; an entry without a record passes an empty
    // ShownRecords.
    QFuture<KonsaWrites::Outcome> writing = KonsaWrites::queue().run(
        [service = m_konsaService, value, path = m_applicationPath, name = m_name,
         shown = m_konsaRecord ? m_konsaRecord->authorizations() : KonsaWrites::ShownRecords()] {
            return KonsaWrites::setApplicationEnabled(service, value, path, name, shown);
        });
    // Not const, because the quit prompt is moved out of it below; the success flag is a separate
    // field and still holds for the result.
    KonsaWrites::Outcome outcome = co_await writing;
    // The write logs its own failure; quitting the app is offered only for a change it took.
    if (outcome.succeeded && outcome.quitPrompt)
        AlertManager::shared().enqueue(std::move(*outcome.quitPrompt));
    co_return outcome.succeeded;
}
