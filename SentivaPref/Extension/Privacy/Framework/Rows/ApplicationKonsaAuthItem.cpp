/*
 * Maps a consent record to the state of a row's controls and writes the user's changes back
 * through the Konsa service. The mapping functions serve both construction and setAuthRecord, so a
 * fresh row and a refreshed one agree. Picker changes go through setAccessLevel, which numbers its
 * writes so that late replies cannot overrule newer ones. Switch and tri-state changes go through
 * onAction to a coroutine that chooses the kind of write by record version. Replies can arrive
 * after the row is gone, so pending work holds copies and a QPointer.
 */
#include "ApplicationKonsaAuthItem.h"

#include "Support/Localization.h"
#include "Support/Logging.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Privacy/Framework/KonsaWrites.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace {

// The status texts of a record's access.
const char* const kAccessTexts[] = {
    //% "Picker access"
    QT_TRID_NOOP("PICKER ACCESS"),
    //% "No access"
    QT_TRID_NOOP("NO ACCESS"),
    //% "Full access"
    QT_TRID_NOOP("FULL ACCESS"),
    //% "Limited access"
    QT_TRID_NOOP("LIMITED ACCESS"),
    //% "Add only access"
    QT_TRID_NOOP("ADD ONLY ACCESS"),
    //% "Unknown"
    QT_TRID_NOOP("UNKNOWN"),
};
// The values index kAccessTexts, so both lists must keep the same order: limitedAccess is 3 and
// picks "LIMITED ACCESS". A text added to one needs its partner at the same place in the other.
enum AccessText { pickerAccess, noAccess, fullAccess, limitedAccess, addOnlyAccess, unknown };

QString boolText(bool value)
{
    return QString::fromLatin1(value ? "true" : "false");
}

QString optionalText(const std::optional<QString>& text)
{
    // The quotes let the log tell an empty text from an absent one.
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("nil");
}

// Runs on the GUI thread, now or as soon as it gets there.
template <typename Function>
void onGuiThread(Function function)
{
    // A queued call is posted to the application object's thread, so even when made on the GUI
    // thread it runs after the current function has returned to the event loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(function), Qt::QueuedConnection);
}

} // namespace

// Called while the base class is being constructed, before this class's members exist, so it must
// work from its arguments alone.
PrivacyItem::RowValues ApplicationKonsaAuthItem::rowValues(const Platform::KonsaRecordPtr& record,
                                                           const std::optional<QString>& detailsButtonTitle,
                                                           bool hideControl, PrivacyControlType controlType,
                                                           bool detailsButtonAlwaysEnabled)
{
    RowValues values;
    values.enabled = recordGrantsAccess(record);
    values.detailsButtonTitle = detailsButtonTitle;
    values.hideControl = hideControl;
    values.controlType = controlType;
    // The record decides the state of a tri-state control; other control types carry `ask` as a
    // neutral filler.
    values.privacyState =
        controlType == PrivacyControlType::triState ? privacyStateForRecord(record) : PrivacyStateValue::ask;
    values.detailsButtonAlwaysEnabled = detailsButtonAlwaysEnabled;
    return values;
}

// Members initialise in the order the class declares them, so m_authRecord must be declared before
// m_accessLevel, and that before m_storedAccessLevel. The base reads authRecord before it is moved
// from. A record with no picker level starts the row at level 0.
ApplicationKonsaAuthItem::ApplicationKonsaAuthItem(const QString& konsaService, const QString& locNameKey,
                                                   Platform::KonsaRecordPtr authRecord, AccessMap applyAccessMap,
                                                   const QString& path,
                                                   const std::optional<QString>& detailsButtonTitle, bool hasPicker,
                                                   bool hideControl, PrivacyControlType controlType,
                                                   bool detailsButtonAlwaysEnabled, QObject* parent)
    : ApplicationItem(path, false, false,
                      rowValues(authRecord, detailsButtonTitle, hideControl, controlType, detailsButtonAlwaysEnabled),
                      parent),
      m_hasPicker(hasPicker),
      m_konsaService(konsaService),
      m_applyAccessMap(std::move(applyAccessMap)),
      m_wantsStatus(controlType == PrivacyControlType::toggle),
      m_locNameKey(locNameKey),
      m_authRecord(std::move(authRecord)),
      m_accessLevel(accessLevelForRecord(m_authRecord).value_or(0)),
      m_storedAccessLevel(m_accessLevel)
{
    if (m_wantsStatus)
        setStatus(localizedAccessText(*this));
    takeRecordFlags();
    qCInfo(lcSharedLog).noquote() << "status: " + optionalText(status()) + " accessLevel: " + QString::number(m_accessLevel);
}

void ApplicationKonsaAuthItem::takeRecordFlags()
{
    // Locked and marked exactly as a switch row of the same record.
    setIsManaged(m_authRecord && m_authRecord->nonModifiable);
    // With no record both flags become false, so a refresh that loses the record also clears what
    // the former one had set.
    setAllowStandardUserToSetSystemService(m_authRecord && m_authRecord->allowStandardUserToSetSystemService);
}

// ---- record functions ------------------------------------------------------------------------

std::optional<int> ApplicationKonsaAuthItem::accessLevelForRecord(const Platform::KonsaRecordPtr& record)
{
    // An empty result means that the record has no picker level, and callers differ in what they
    // make of it: the constructor falls back to 0, setAuthRecord leaves the level as it is.
    if (!record || !record->hasServiceObject)
        return std::nullopt;
    const int v = record->authorizationValue;
    if (record->service == KonsaServiceID::kKonsaServiceCalendar) {
        // Calendar levels are the distance from the full value: full is level 0, the next value
        // level 1, up to add-only. Values outside that range have no level.
        if (v >= Platform::kKonsaAuthorizationFull && v <= Platform::kKonsaAuthorizationAddOnly)
            return v - Platform::kKonsaAuthorizationFull;
        return std::nullopt;
    }
    if (record->service == KonsaServiceID::kKonsaServicePasteboard) {
        if (v < 0)
            return std::nullopt;  // the database holds no negative values
        // Values 0 to 4 are used as levels directly; a larger one falls back to 1, so 4 stays 4
        // and 7 becomes 1.
        return v < 5 ? v : 1;
    }
    if (record->service == KonsaServiceID::kKonsaServicePhotos) {
        // Photos has two levels, 0 for full and 1 for limited. Any other value, a denial included,
        // gives no level.
        if (v == Platform::kKonsaAuthorizationFull)
            return 0;
        if (v == Platform::kKonsaAuthorizationLimited)
            return 1;
        return std::nullopt;
    }
    return std::nullopt;
}

bool ApplicationKonsaAuthItem::recordGrantsAccess(const Platform::KonsaRecordPtr& record)
{
    if (!record)
        return false;
    const int v = record->authorizationValue;
    // Partial grants count as on, so limited and add-only access show an enabled switch. A denial,
    // an unrecognised value or a missing record shows it off.
    return v == Platform::kKonsaAuthorizationFull || v == Platform::kKonsaAuthorizationLimited
           || v == Platform::kKonsaAuthorizationAddOnly;
}

PrivacyStateValue ApplicationKonsaAuthItem::privacyStateForRecord(const Platform::KonsaRecordPtr& record)
{
    if (!record)
        return PrivacyStateValue::ask;
    // Limited and add-only values land in `ask` here, although recordGrantsAccess counts them as
    // granted.
    switch (record->authorizationValue) {
    case Platform::kKonsaAuthorizationNone:
        return PrivacyStateValue::denied;
    case Platform::kKonsaAuthorizationFull:
        return PrivacyStateValue::allowed;
    default:
        return PrivacyStateValue::ask;
    }
}

QString ApplicationKonsaAuthItem::localizedAccessText(const ApplicationKonsaAuthItem& item)
{
    AccessText text = unknown;
    // A row with a picker reads as picker access both without a record and with a denied one.
    // Without a picker the two differ: unknown for no record, no access for a denial.
    if (!item.m_authRecord) {
        text = item.m_hasPicker ? pickerAccess : unknown;
    } else {
        switch (item.m_authRecord->authorizationValue) {
        case Platform::kKonsaAuthorizationNone:
            text = item.m_hasPicker ? pickerAccess : noAccess;
            break;
        case Platform::kKonsaAuthorizationFull:
            text = fullAccess;
            break;
        case Platform::kKonsaAuthorizationLimited:
            text = limitedAccess;
            break;
        case Platform::kKonsaAuthorizationAddOnly:
            text = addOnlyAccess;
            break;
        default:
            text = unknown;
        }
    }
    return localized(QString::fromLatin1(kAccessTexts[text]));
}

// ---- access level ----------------------------------------------------------------------------

void ApplicationKonsaAuthItem::setAccessLevel(int level)
{
    // Shows the new level at once and then starts the write, which may later take it back.
    // Choosing the level already shown starts no write.
    const int old = m_accessLevel;
    storeAccessLevel(level);
    if (m_accessLevel != old)
        applyAccessChanges();
}

void ApplicationKonsaAuthItem::storeAccessLevel(int level)
{
    // Changes the shown level without writing, which is what reverts and refreshes need. The early
    // return keeps the signal to real changes.
    if (m_accessLevel == level)
        return;
    m_accessLevel = level;
    emit accessLevelChanged();
}

void ApplicationKonsaAuthItem::applyAccessChanges()
{
    qCInfo(lcSharedLog).noquote() << "accessLevel: " + QString::number(m_accessLevel);
    // The number is taken before the checks below, so a change that fails one of them still counts
    // as the latest and can put the picker back through accessWriteFinished.
    const quint64 generation = ++m_accessWriteGeneration;
    const int level = m_accessLevel;
    if (!m_authRecord) {
        qCCritical(lcSharedLog).noquote() << "authRecord is nil!";
        return accessWriteFinished(generation, level, false);
    }
    if (!m_authRecord->subject) {
        qCCritical(lcSharedLog).noquote() << "konsa_authorization_record_get_subject_identity is nil!";
        return accessWriteFinished(generation, level, false);
    }
    const std::shared_ptr<Platform::KonsaService> konsa = Platform::services().konsa;
    if (konsa && !konsa->hasService(m_konsaService)) {
        qCCritical(lcSharedLog).noquote() << "konsa_service_singleton_for_Basiva_name(kKonsaServicePhotos) is nil!";
        return accessWriteFinished(generation, level, false);
    }
    if (!konsa) {
        qCCritical(lcSharedLog).noquote() << "konsa_server_create failed!";
        return accessWriteFinished(generation, level, false);
    }
    QPointer<ApplicationKonsaAuthItem> self(this);
    // m_applyAccessMap turns the picker level into the authorization value to write. The callback
    // takes the path and name key by value and calls the static quit function, so the app can
    // still be prompted for when its row is gone.
    konsa->setAuthorizationValue(
        *m_authRecord->subject, m_konsaService, m_applyAccessMap(level),
        [self, generation, level, path = path(), locNameKey = m_locNameKey](std::optional<QString> error) {
            if (error)
                qCCritical(lcSharedLog).noquote() << "konsa_server_message_set_authorization_value " + *error;
            else
                quitRunningApplicationIfNeeded(path, true, locNameKey);
            // The row is looked at only back on the GUI thread, where the null check on `self` and
            // the call after it cannot be split by other GUI work.
            onGuiThread([self, generation, level, succeeded = !error] {
                if (self)
                    self->accessWriteFinished(generation, level, succeeded);
            });
        });
}

// Settles one numbered write. If write 2 stores level 0 and the reply to write 1 with level 2
// comes later, 1 > 2 is false and the stored level stays 0. If write 3 then fails while it is the
// latest, the picker goes back to 0.
void ApplicationKonsaAuthItem::accessWriteFinished(quint64 generation, int level, bool succeeded)
{
    // A success moves the fallback level and leaves the shown one alone, since setAccessLevel has
    // already set it and the user may have chosen another since.
    if (succeeded) {
        if (generation > m_storedAccessGeneration) {
            m_storedAccessGeneration = generation;
            m_storedAccessLevel = level;
        }
        return;
    }
    // Only the latest write decides what the control shows; an older failure is overtaken.
    if (generation == m_accessWriteGeneration)
        storeAccessLevel(m_storedAccessLevel);
}

void ApplicationKonsaAuthItem::setAuthRecord(Platform::KonsaRecordPtr record)
{
    // Every control takes what the database holds now; nothing is written back.
    m_authRecord = std::move(record);
    // The text is derived from m_authRecord, so the new record has to be in place first.
    if (m_wantsStatus)
        setStatus(localizedAccessText(*this));
    set_enabled(recordGrantsAccess(m_authRecord));
    if (controlType() == PrivacyControlType::triState)
        storePrivacyState(privacyStateForRecord(m_authRecord));
    // A record with no level leaves the shown and the stored level untouched. Otherwise both take
    // it, so a later failed write falls back to what was just read.
    if (const std::optional<int> level = accessLevelForRecord(m_authRecord)) {
        m_storedAccessLevel = *level;
        storeAccessLevel(*level);
    }
    takeRecordFlags();
    qCInfo(lcSharedLog).noquote() << "accessLevel: " + QString::number(m_accessLevel);
}

// ---- switch and picker -----------------------------------------------------------------------

void ApplicationKonsaAuthItem::onAction(bool enabled, int authorizationValue, std::function<void()> detailsView,
                                        Completion completion)
{
    qCInfo(lcSharedLog).noquote() << "enabled: " + boolText(enabled) + " authorizationValue: "
                                         + QString::number(authorizationValue) + " path: " + path();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, so the caller learns of the end through `completion`.
    runAction(enabled, authorizationValue, std::move(detailsView), std::move(completion));
}

// Both callbacks are taken by value so that they live in the coroutine frame across each co_await.
// The branches only set `outcome`; reverting and completing happen once, at the end.
QCoro::Task<> ApplicationKonsaAuthItem::runAction(bool enabled, int authorizationValue,
                                                   std::function<void()> detailsView, Completion completion)
{
    // Everything the write needs is taken now: the row may go away while it runs.
    QPointer<ApplicationKonsaAuthItem> self(this);
    const Platform::KonsaRecordPtr record = m_authRecord;
    const QString service = m_konsaService;
    const QString appPath = path();
    const QString locNameKey = m_locNameKey;
    const std::shared_ptr<Platform::KonsaService> konsa = Platform::services().konsa;
    const std::shared_ptr<Platform::Workspace> workspace = Platform::services().workspace;

    WriteOutcome outcome = WriteOutcome::nothingWritten;
    // A missing record, subject or service writes nothing. A service name that konsa does not know
    // also keeps the starting outcome, and both cases lead to a revert below.
    if (!record || !record->subject || !konsa) {
        outcome = WriteOutcome::nothingWritten;
    } else if (record->version != 1) {
        if (konsa->hasService(service)) {
            // QPromise cannot be copied, so a shared pointer lets the reply callback hold it and
            // keeps it alive until the answer comes.
            auto promise = std::make_shared<QPromise<std::optional<QString>>>();
            QFuture<std::optional<QString>> reply = promise->future();
            promise->start();
            konsa->setAuthorizationValue(*record->subject, service, authorizationValue,
                                         [promise](std::optional<QString> error) {
                                             // The result has to be added before finish(), because
                                             // a finished promise accepts no more results.
                                             promise->addResult(error);
                                             promise->finish();
                                         });
            const std::optional<QString> error = co_await reply;
            if (error) {
                qCCritical(lcSharedLog).noquote() << "konsa_server_message_set_authorization_value " + *error;
                outcome = WriteOutcome::failed;
            } else {
                const auto quit = [appPath, enabled, locNameKey] {
                    quitRunningApplicationIfNeeded(appPath, enabled, locNameKey);
                };
                // The quit step reads the file system, so it runs on a pool thread. Awaiting it
                // means that its prompt has been handed over before the details view opens.
                QFuture<void> quitStep = QtConcurrent::run(quit);
                co_await quitStep;
                outcome = WriteOutcome::written;
                // The options of a grant are offered once the grant was taken.
                if (enabled && detailsView && self)
                    detailsView();
            }
        }
    } else {
        // Version 1 records take this road. The job owns copies of all it uses, both services
        // included, because it may outlast the row. authorizationValue is not passed on, as these
        // calls take just on or off.
        QFuture<WriteOutcome> write = KonsaWrites::queue().run([konsa, workspace, subject = *record->subject, service,
                                                                 appPath, enabled, locNameKey] {
            return olderRoadWrite(konsa, workspace, subject, service, appPath, enabled, locNameKey);
        });
        outcome = co_await write;
    }

    // A failed write and one never attempted look the same to the user: the control goes back.
    // `self` is checked again because the row may have been deleted during an await.
    if (outcome != WriteOutcome::written && self)
        self->revertControl(enabled);
    // Runs after success and failure alike, and even when the row is gone, so it must not rely on
    // the row.
    completion();
}

// Blocking write by subject kind, run as a job on the KonsaWrites queue. It is given everything as
// arguments and touches no row.
ApplicationKonsaAuthItem::WriteOutcome ApplicationKonsaAuthItem::olderRoadWrite(
    std::shared_ptr<Platform::KonsaService> konsa, std::shared_ptr<Platform::Workspace> workspace,
    Platform::KonsaIdentity subject, QString service, QString appPath, bool enabled, QString locNameKey)
{
    bool stored = false;
    if (subject.type == Platform::kKonsaIdentityBundleIdentifier) {
        // A bundle identifier that resolves to no application stops here, before the database
        // call, and so counts as nothing written rather than as failed. Path subjects skip this
        // lookup.
        if (workspace->applicationPath(subject.identifier).isEmpty()) {
            qCCritical(lcSharedLog).noquote() << "Cant make bundle for identifier for " + subject.identifier;
            return WriteOutcome::nothingWritten;
        }
        stored = konsa->setForBundle(service, subject.identifier, enabled);
        if (!stored)
            qCCritical(lcSharedLog).noquote() << "KonsaAccessSetForBundle failed (" + appPath + ")";
    } else if (subject.type == Platform::kKonsaIdentityPath) {
        stored = konsa->setForPath(service, subject.identifier, enabled);
        if (!stored)
            qCCritical(lcSharedLog).noquote() << "KonsaAccessSetForPath failed (" + appPath + ")";
    } else {
        return WriteOutcome::nothingWritten;  // a kind of subject this road cannot address
    }
    if (!stored)
        return WriteOutcome::failed;
    // Reached only after a stored change, so a failed write never offers to quit the app. It can
    // be called directly because this job is already off the GUI thread.
    quitRunningApplicationIfNeeded(appPath, enabled, locNameKey);
    return WriteOutcome::written;
}

// Puts the control back without starting another write. For a switch turned on, `enabled` is true:
// if it still shows on, it is set to off; if a refresh has already turned it off, it is left
// alone, as flipping blindly would turn it on again.
void ApplicationKonsaAuthItem::revertControl(bool enabled)
{
    if (controlType() == PrivacyControlType::triState) {
        // The record last read is what the database holds; it may be newer than the change.
        storePrivacyState(m_authRecord ? privacyStateForRecord(m_authRecord) : privacyStateBeforeChange());
        return;
    }
    // Someone may have put the switch back already.
    if (_enabled() == enabled)
        set_enabled(!enabled);
}
