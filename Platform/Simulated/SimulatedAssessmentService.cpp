/*
 * Keeps a restriction level and the last rejection in one state file and answers the assessment
 * queries from them. control derives a yes or no from the level, and recallReject hands out the
 * stored record. Recording or clearing a rejection changes the file first and posts on the system
 * center only after that succeeded. Failures queued by failNextCall are counted per operation, and
 * a query uses them up before it looks at the file.
 */
#include "SimulatedAssessmentService.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/NotificationCenter.h"
#include "SimulatedFileBookmarks.h"

#include <QCryptographicHash>

namespace Simulated {

const QString SimulatedAssessmentService::kRestrictionLevelKey = QStringLiteral("RestrictionLevel");
const QString SimulatedAssessmentService::kLastRejectionKey = QStringLiteral("LastRejection");

SimulatedAssessmentService::SimulatedAssessmentService(const Machine& machine,
                                                       std::shared_ptr<Platform::NotificationCenter> systemCenter)
    : m_file(machine.path(QStringLiteral("assessment.plist"))), m_systemCenter(std::move(systemCenter))
{
}

bool SimulatedAssessmentService::isRestrictionLevel(int level)
{
    // The valid levels are separate values, not a range: 2 is refused although 1 and 3 are
    // accepted.
    return level == Platform::AdministrationLibrary::noRestriction || level == Platform::AdministrationLibrary::bazariOnly
           || level == Platform::AdministrationLibrary::bazariAndIdentifiedDevelopers;
}

int SimulatedAssessmentService::restrictionLevel() const
{
    constexpr int kDefault = Platform::AdministrationLibrary::bazariAndIdentifiedDevelopers;
    const std::optional<qint64> stored = m_file.read().integer(kRestrictionLevelKey);
    // The comparison with the narrowed value catches integers too large for an int: 4294967297
    // narrows to 1, a valid level, but differs from the stored number, so the default is returned.
    return stored && isRestrictionLevel(int(*stored)) && *stored == int(*stored) ? int(*stored) : kDefault;
}

bool SimulatedAssessmentService::setRestrictionLevel(int level, QString* error)
{
    if (!isRestrictionLevel(level)) {
        *error = QStringLiteral("%1 is not a restriction level (0, 1 or 3)").arg(level);
        return false;
    }
    return succeeded(m_file.update([level](QVariantMap& values) {
        values.insert(kRestrictionLevelKey, level);
        return true;
    }),
                     error);
}

std::optional<Platform::Error> SimulatedAssessmentService::takeFailure(const QString& operation) const
{
    // The mutex guards the failure counters alone, which are mutable because the queries that use
    // them up are const.
    QMutexLocker lock(&m_mutex);
    const auto failing = m_failNext.find(operation);
    if (failing == m_failNext.end())
        return std::nullopt;
    // With 2 queued, the first call leaves 1, the second removes the entry, and the third goes
    // through.
    if (--*failing <= 0)
        m_failNext.erase(failing);
    return Platform::Error{QString::fromLatin1(errorDomain), unreachable,
                           QStringLiteral("The assessment service cannot be reached.")};
}

void SimulatedAssessmentService::failNextCall(const QString& operation, int times)
{
    QMutexLocker lock(&m_mutex);
    // Adds to what is still queued, starting from 0 for a new operation: queuing 1 and then 2
    // fails the next three calls.
    m_failNext[operation] += times;
}

Platform::AssessmentService::Answer<bool> SimulatedAssessmentService::control(const QString& operation) const
{
    if (auto failure = takeFailure(operation))
        return {std::nullopt, failure};
    const int level = restrictionLevel();
    // Status is yes at every level but no restriction. At level 1 it is therefore yes while the
    // two questions below are answered no; at level 3 all are yes.
    if (operation == kStatus)
        return {level != Platform::AdministrationLibrary::noRestriction, std::nullopt};
    if (operation == kDeveloperID || operation == kVetted)
        return {level == Platform::AdministrationLibrary::bazariAndIdentifiedDevelopers, std::nullopt};
    return {std::nullopt, Platform::Error{QString::fromLatin1(errorDomain), unreachable,
                                          QStringLiteral("The operation is not known.")}};
}

Platform::AssessmentService::Answer<QVariantMap> SimulatedAssessmentService::recallReject() const
{
    if (auto failure = takeFailure(kRecallReject))
        return {std::nullopt, failure};
    // No record gives an empty map without an error, so a caller can tell it from a failed call.
    return {lastRejectionRecord().value_or(QVariantMap()), std::nullopt};
}

std::optional<QVariantMap> SimulatedAssessmentService::lastRejectionRecord() const
{
    return m_file.read().dictionary(kLastRejectionKey);
}

bool SimulatedAssessmentService::storeRejectionRecord(const QVariantMap& record, QString* error)
{
    // The record is replaced whole, as the assessment service hands it out.
    return succeeded(m_file.update(
                         [&record](QVariantMap& values) {
                             values.insert(kLastRejectionKey, record);
                             return true;
                         },
                         StoreFile::Kinds::Free),
                     error);
}

bool SimulatedAssessmentService::recordRejection(const Rejection& rejection, QString* error)
{
    // Used twice: stored as the item's bookmark, and hashed for the persistent identifier, which
    // keeps the first 16 of the 32 hash bytes.
    const QByteArray bookmark = SimulatedFileBookmarks::bookmark(rejection.path);
    QVariantMap record{
        {kTimestampKey, rejection.timestamp},
        {kBookmarkDataKey, bookmark},
        {kDirectApprovalKey, rejection.directApproval},
        {kPromptTypeKey, rejection.script ? kScriptPromptType : kAppPromptType},
        // The daemon's identity of the item: stable for one path.
        {kPersistentIdentifierKey, QCryptographicHash::hash(bookmark, QCryptographicHash::Sha256).left(16)},
    };
    // The optional keys are added only where they apply. As the record replaces the old one whole,
    // none is left over from an earlier rejection.
    if (rejection.hostAppPath)
        record.insert(kAppBookmarkDataKey, SimulatedFileBookmarks::bookmark(*rejection.hostAppPath));
    if (rejection.weakSignature)
        record.insert(kMalwareTypeKey, kWeakSignatureMalwareType);
    if (!storeRejectionRecord(record, error))
        return false;
    // Posted after the record is stored, so an observer that asks for it in response finds the new
    // one.
    m_systemCenter->post(kRejectionChangedNotification);
    return true;
}

bool SimulatedAssessmentService::clearRejection(QString* error)
{
    const auto forget = [](QVariantMap& values) {
        // Removing a missing key does nothing, so clearing without a record still posts the change
        // when the update succeeds.
        values.remove(kLastRejectionKey);
        return true;
    };
    if (!succeeded(m_file.update(forget), error))
        return false;
    m_systemCenter->post(kRejectionChangedNotification);
    return true;
}

} // namespace Simulated
