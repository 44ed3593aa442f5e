/*
 * Reports which app sources are allowed and which item was refused last, and changes the allowed
 * source. The queries call the platform's services synchronously, while a change runs as a
 * coroutine that leaves the calling thread free. The choices that are written end in
 * writeRestrictionLevel, whose writes share one serial queue and so keep their order; Anywhere
 * first has to pass a policy check and a warning sheet. The disk-encryption queries at the end are
 * independent reads that share nothing with the rest.
 */
#include "SecurityHelper.h"

#include "AnywhereWarningSheetPresenter.h"
#include "Support/Logging.h"
#include "Support/SerialQueue.h"

#include "DiskEncryption/ZVFSController.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/AssessmentService.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/DiagnosticMessages.h"
#include "Platform/ExecutionPolicyService.h"
#include "Platform/FileBookmarks.h"
#include "Platform/Platform.h"
#include "Platform/PowerSources.h"
#include "Platform/Workspace.h"

#include <QPromise>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace {

using Platform::AssessmentService;

const QString kManagedDomain = QStringLiteral("com.orvane.Pelmar");

// One Boolean answer of the assessment; a failed call is logged and counts as false.
bool assessmentAnswer(const QString& operation)
{
    const AssessmentService::Answer<bool> answer = Platform::assessment().control(operation);
    if (!answer.succeeded()) {
        qCWarning(lcSharedLog).noquote() << QStringLiteral("The assessment's %1 failed: %2")
                                                .arg(operation, answer.error ? answer.error->description() : QString());
        return false;
    }
    return *answer.value;
}

// "### Error:…" on the console for an error with a code.
void logError(const std::optional<Platform::Error>& error, const char* file, int line)
{
    // An absent error and one with code 0 both leave no line in the log.
    if (error && error->code != 0)
        qCWarning(lcSystem).noquote() << QStringLiteral("### Error:%1 File:%2 Line:%3")
                                             .arg(error->description(), QString::fromLatin1(file))
                                             .arg(line);
}

// Values of the rejection record, which another process wrote: a value of another kind counts
// as absent.
template <typename T>
std::optional<T> valueOf(const QVariantMap& record, const QString& key)
{
    // A missing key gives an invalid QVariant, whose type matches no T, so it takes the same way
    // out. The types are compared exactly because QVariant would otherwise convert, for example
    // the text "true" to a Boolean.
    const QVariant value = record.value(key);
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return value.value<T>();
}

std::optional<qint64> numberOf(const QVariantMap& record, const QString& key)
{
    const QVariant value = record.value(key);
    // The number may have been stored in any of these integer types or as a double. Other kinds,
    // such as text or a Boolean, are treated as absent.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    // A fraction is cut off, so 5.9 gives 5. Infinities, NaN and magnitudes from 9e15 up are
    // rejected, since converting a double outside the range of qint64 is undefined; below that
    // limit a double still holds whole numbers exactly.
    case QMetaType::Double: {
        const double number = value.toDouble();
        return std::isfinite(number) && std::abs(number) < 9e15 ? std::optional<qint64>(qint64(number)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The path a bookmark of the record resolves to; none when the key holds no data or the
// bookmark does not resolve.
std::optional<QString> resolvedBookmark(const QVariantMap& record, const QString& key, bool logFailure)
{
    // A key without data returns quietly even with logFailure set; only a bookmark that is present
    // and does not resolve is logged.
    const std::optional<QByteArray> bookmark = valueOf<QByteArray>(record, key);
    if (!bookmark)
        return std::nullopt;
    Platform::Error error;
    const std::optional<QString> path = Platform::fileBookmarks().resolve(*bookmark, &error);
    if (!path && logFailure)
        logError(error, __FILE__, __LINE__);
    return path;
}

std::optional<DeniedApp::Record> noDeniedApp()
{
    qCDebug(lcSharedLog).noquote() << "Found no last denied app";
    return std::nullopt;
}

// The app-installation restriction level's writes, one at a time in the order made.
SerialQueue& restrictionLevelWrites()
{
    // Created on first use and kept for the life of the process, so that separate calls line up
    // behind each other.
    static SerialQueue queue;
    return queue;
}

} // namespace

AllowedAppSources SecurityHelper::currentlyAllowedAppSource()
{
    const bool status = assessmentAnswer(AssessmentService::kStatus);
    // Identified developers count only when vetted apps are allowed as well. A yes for the
    // developer ID with a no for vetted ends as plain Bazari.
    bool developer = assessmentAnswer(AssessmentService::kDeveloperID);
    if (developer)
        developer = assessmentAnswer(AssessmentService::kVetted);
    const bool vetted = assessmentAnswer(AssessmentService::kVetted);
    // A status of false outweighs the other answers, and a failed status query lands here too,
    // because assessmentAnswer turns it into false.
    if (!status)
        return AllowedAppSourcesAnywhere;
    if (developer)
        return AllowedAppSourcesBazariAndIdentifiedDevelopers;
    // The vetted value can be reported here, but setSource does not accept it as a choice.
    return vetted ? AllowedAppSourcesBazariAndVetted : AllowedAppSourcesBazari;
}

bool SecurityHelper::isAnywhereSourceAllowed()
{
    return Platform::executionPolicy().canSelectPolicy(Platform::ExecutionPolicyService::kAnywherePolicy);
}

std::optional<DeniedApp::Record> SecurityHelper::lastDeniedApp()
{
    qCDebug(lcSharedLog).noquote() << "Fetching last denied app";
    const AssessmentService::Answer<QVariantMap> answer = Platform::assessment().recallReject();
    if (!answer.succeeded()) {
        logError(answer.error, __FILE__, __LINE__);
        return noDeniedApp();
    }
    const QVariantMap& record = *answer.value;
    // The age limit further down is exclusive and keeps fractions of a second: a rejection 4199.9
    // seconds old is still offered, one of exactly 4200 seconds is not.
    const std::optional<QDateTime> timestamp = valueOf<QDateTime>(record, AssessmentService::kTimestampKey);
    // Offered for a while after the rejection; a time in the future counts the same way.
    if (!timestamp || !timestamp->isValid()
        || std::abs(double(timestamp->msecsTo(Platform::clock().now()))) / 1000.0
               >= DeniedApp::secondsAllowedForApprovalSinceRequest)
        return noDeniedApp();

    DeniedApp::Record denied;
    // These fields are filled only when the item's own bookmark resolves. Otherwise name and url
    // stay empty, and the check near the end drops the record, even if the host app was found.
    if (const std::optional<QString> path = resolvedBookmark(record, AssessmentService::kBookmarkDataKey, false)) {
        denied.url = QUrl::fromLocalFile(*path);
        denied.name = Platform::workspace().displayName(*path);
        denied.requiresDirectApproval = valueOf<bool>(record, AssessmentService::kDirectApprovalKey).value_or(false);
        // An absent number compares unequal to the constant, so a record without a usable prompt
        // type is taken as an app.
        denied.isScript = numberOf(record, AssessmentService::kPromptTypeKey) == AssessmentService::kScriptPromptType;
        denied.persistentIdentifier = valueOf<QByteArray>(record, AssessmentService::kPersistentIdentifierKey);
    }
    if (const std::optional<QString> host = resolvedBookmark(record, AssessmentService::kAppBookmarkDataKey, true))
        denied.hostAppURL = QUrl::fromLocalFile(*host);
    if (!denied.name.isEmpty())
        denied.usesWeakSignature =
            numberOf(record, AssessmentService::kMalwareTypeKey) == AssessmentService::kWeakSignatureMalwareType;
    // This also catches an item whose bookmark resolved but for which the workspace gave an empty
    // display name.
    if (denied.name.isEmpty() || denied.url.isEmpty())
        return noDeniedApp();
    // Only the display name is shortened; the url keeps the full path, which is what allowItem
    // later hands to the platform.
    denied.name = DeniedApp::shortenedName(denied.name);
    qCDebug(lcSharedLog).noquote() << QStringLiteral("Found last denied app: %1 %2").arg(denied.name, denied.url.toString());
    return denied;
}

void SecurityHelper::setCurrentlyAllowedAppSource(AllowedAppSources source, QWindow* window, Completion completion)
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and the result travels through the completion. The window is held as a QPointer from
    // here on, because it may close while the coroutine waits.
    setSource(source, window, std::move(completion));
}

QCoro::Task<bool> SecurityHelper::writeRestrictionLevel(int level)
{
    // An empty optional means success. On failure the error is returned even if the platform left
    // it unfilled, so a failed write cannot pass for a stored one.
    QFuture<std::optional<Platform::Error>> writing = restrictionLevelWrites().run([level]() -> std::optional<Platform::Error> {
        Platform::Error error;
        if (Platform::administration().setAppInstallationRestrictionLevel(level, &error))
            return std::nullopt;
        return error;
    });
    const std::optional<Platform::Error> error = co_await writing;
    if (error) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("The app-installation restriction level %1 was not stored: %2")
                                                 .arg(level)
                                                 .arg(error->description());
        co_return false;
    }
    co_return true;
}

QCoro::Task<> SecurityHelper::setSource(AllowedAppSources source, QPointer<QWindow> window, Completion completion)
{
    // The two Bazari choices are written without a question and finish inside the switch. Anywhere
    // breaks out to the longer path below, and any other value, the vetted one included, is
    // refused.
    switch (source) {
    case AllowedAppSourcesBazari: {
        const bool written = co_await writeRestrictionLevel(Platform::AdministrationLibrary::bazariOnly);
        completion(written);
        co_return;
    }
    case AllowedAppSourcesBazariAndIdentifiedDevelopers: {
        const bool written = co_await writeRestrictionLevel(Platform::AdministrationLibrary::bazariAndIdentifiedDevelopers);
        completion(written);
        co_return;
    }
    case AllowedAppSourcesAnywhere:
        break;
    default:
        qCWarning(lcSharedLog).noquote() << QStringLiteral("The source %1 is not offered; nothing is written.").arg(source);
        completion(false);
        co_return;
    }

    // The policy query waits for a service, so it runs on a pool thread. It comes before the
    // sheet, so that the user is not asked to confirm a choice that could not be made.
    QFuture<bool> asking = QtConcurrent::run(&SecurityHelper::isAnywhereSourceAllowed);
    const bool anywhereAllowed = co_await asking;
    if (!anywhereAllowed) {
        qCWarning(lcSharedLog).noquote() << "The execution policy does not let apps from anywhere open; nothing is written.";
        completion(false);
        co_return;
    }
    // The promise turns the sheet's callback into a future the coroutine can await. QPromise can
    // only be moved, so the shared pointer lets the callback be copied and keeps the promise alive
    // until the response. The future is taken before the sheet is presented, so even an immediate
    // response is seen.
    auto answer = std::make_shared<QPromise<int>>();
    answer->start();
    QFuture<int> answered = answer->future();
    AnywhereWarningSheetPresenter::shared().present(window, [answer](int response) {
        answer->addResult(response);
        answer->finish();
    });
    const int response = co_await answered;
    // Any response other than the allowing one counts as a cancel: nothing is written, and the
    // completion gets false.
    const bool allow = response == AnywhereWarningSheetPresenter::allowFromAnywhereResponse;
    bool written = false;
    if (allow)
        written = co_await writeRestrictionLevel(Platform::AdministrationLibrary::noRestriction);
    // The message records what the user chose, not whether it was stored. If the write fails after
    // the user allowed it, the signature is still "choseAnywhere" while the completion gets false.
    Platform::diagnosticMessages().log(
        kAnywhereChoiceDomain, kAnywhereChoiceLevel,
        {{QStringLiteral("com.orvane.message.result"), QStringLiteral("noop")},
         {QStringLiteral("com.orvane.message.signature"), allow ? QStringLiteral("choseAnywhere") : QStringLiteral("choseCancel")}});
    completion(written);
}

// ---- disk encryption -----------------------------------------------------------------------

bool SecurityHelper::isOstremManagedWithEncryptingState(bool encrypting)
{
    const QString key = encrypting ? QStringLiteral("dontAllowFDEDisable") : QStringLiteral("dontAllowFDEEnable");
    const QVariant value = Platform::defaults().value(kManagedDomain, key);
    // All three conditions must hold: a number 1 in place of a Boolean does not count, nor does a
    // true that is set without being forced.
    return value.typeId() == QMetaType::Bool && value.toBool() && Platform::defaults().isForced(kManagedDomain, key);
}

bool SecurityHelper::isAutomaticLoginEnabled()
{
    return Platform::administration().automaticLoginUser().has_value();
}

bool SecurityHelper::isCurrentPowerSourcePluggedIn()
{
    const std::optional<QString> type = Platform::powerSources().providingPowerSourceType();
    // Without a known source, a computer that has a battery is reported as not plugged in.
    if (!type)
        return !Platform::administration().hasBattery();
    return *type == Platform::PowerSources::kACPower;
}

QString SecurityHelper::timeStampForOstrem()
{
    return ZVFSController::timeStamp();
}
