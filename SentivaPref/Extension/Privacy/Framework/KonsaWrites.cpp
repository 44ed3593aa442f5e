#include "KonsaWrites.h"

#include "Support/LocalizedFormat.h"
#include "Support/Localization.h"
#include "Support/Logging.h"
#include "Platform/Clock.h"
#include "Platform/KonsaService.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <chrono>

namespace KonsaWrites {

namespace {

using namespace std::chrono_literals;

constexpr auto kReopenDelay = 3000ms;

// The bundle at a path and its identifier (empty when the bundle has none).
struct Bundle {
    QString path;
    QString identifier;
    QString description() const { return QStringLiteral("Bundle <%1> (identifier %2)").arg(path, identifier); }
};

std::optional<Bundle> bundleAt(const QString& path)
{
    const std::optional<QVariantMap> info = Platform::workspace().bundleInfo(path);
    if (!info)
        return std::nullopt;
    const QVariant identifier = info->value(Platform::Bundle::kIdentifierKey);
    return Bundle{path, identifier.typeId() == QMetaType::QString ? identifier.toString() : QString()};
}

QString describe(const std::optional<AlertDescription>& alert)
{
    if (!alert)
        return QStringLiteral("nil");
    return QStringLiteral("AlertDescription(id: \"%1\", localizedTitle: \"%2\")")
        .arg(alert->id, alert->localizedTitle.value_or(QString()));
}

// The catalogue text of a key, or the empty text when the catalogue has none.
QString localizedOrEmpty(const QString& key)
{
    const QString text = localized(key);
    return text == key ? QString() : text;
}

// Quits every running instance of the app; each one that took the quit event is opened again
// from the application's location after the delay.
std::function<void()> quitAndReopen(const QString& bundleIdentifier, const std::optional<QString>& applicationPath)
{
    return [bundleIdentifier, applicationPath] {
        const auto workspace = Platform::services().workspace;
        const auto running = workspace->runningApplications(bundleIdentifier);
        for (const Platform::RunningApplication& instance : running) {
            if (!workspace->quitApplication(instance))
                continue;
            if (!applicationPath)
                continue;
            Platform::clock().singleShot(kReopenDelay, QCoreApplication::instance(), [workspace, path = *applicationPath] {
                QThreadPool::globalInstance()->start([workspace, path] { workspace->openApplication(path); });
            });
        }
    };
}

void logSetForBundle(const QString& konsaID, const Bundle& bundle, bool enabled)
{
    qCInfo(lcSharedLog).noquote() << "KonsaAccessSetForBundle(" + konsaID + ", " + bundle.description() + ", " +
                                         (enabled ? "true" : "false") + ")";
}

// Grants or revokes the shown records the first write did not reach, each under its own
// service and subject, in order; stops at the first one refused.
bool setOtherShownRecords(const ShownRecords& shown, const QString& konsaID, const Platform::KonsaIdentity& written,
                          bool enabled, const QString& path)
{
    auto& konsa = Platform::konsa();
    for (const Platform::KonsaRecordPtr& record : shown) {
        if (!record || !record->subject || (record->service == konsaID && *record->subject == written))
            continue;
        const Platform::KonsaIdentity& subject = *record->subject;
        if (subject.type == Platform::kKonsaIdentityBundleIdentifier) {
            logSetForBundle(record->service, Bundle{path, subject.identifier}, enabled);
            if (!konsa.setForBundle(record->service, subject.identifier, enabled)) {
                qCCritical(lcSharedLog).noquote() << "KonsaAccessSetForBundle failed (" + path + ")";
                return false;
            }
        } else if (subject.type == Platform::kKonsaIdentityPath) {
            if (!konsa.setForPath(record->service, subject.identifier, enabled)) {
                qCCritical(lcSharedLog).noquote() << "KonsaAccessSetForPath failed (" + path + ")";
                return false;
            }
        }
    }
    return true;
}

bool resetShownRecords(const ShownRecords& shown, const QString& path)
{
    auto& konsa = Platform::konsa();
    bool removed = true;
    for (const Platform::KonsaRecordPtr& record : shown) {
        if (!record || !record->subject)
            continue;
        const Platform::KonsaIdentity& subject = *record->subject;
        if (record->indirectObject) {
            // A record towards one indirect object (a file-provider domain): that record alone.
            if (!konsa.resetForIndirectObject(record->service, subject, *record->indirectObject)) {
                qCCritical(lcSharedLog).noquote() << "KonsaAccessResetForIndirectObject failed (" + record->service + ", " + path + ")";
                removed = false;
            }
        } else if (subject.type == Platform::kKonsaIdentityBundleIdentifier) {
            if (!konsa.resetForBundle(record->service, subject.identifier)) {
                qCCritical(lcSharedLog).noquote() << "KonsaAccessResetForBundle failed (" + record->service + ", " + path + ")";
                removed = false;
            }
        } else if (subject.type == Platform::kKonsaIdentityPath) {
            if (!konsa.resetForPath(record->service, subject.identifier)) {
                qCCritical(lcSharedLog).noquote() << "KonsaAccessResetForPath failed (" + record->service + ", " + path + ")";
                removed = false;
            }
        }
    }
    return removed;
}

} // namespace

SerialQueue& queue()
{
    static SerialQueue writes;
    return writes;
}

Outcome setApplicationEnabled(const QString& konsaID, bool enabled, const QString& path,
                              const std::optional<QString>& locNameKey, const ShownRecords& shown)
{
    Outcome outcome;
    auto& konsa = Platform::konsa();
    const std::optional<Bundle> bundle = bundleAt(path);
    if (bundle && locNameKey && !bundle->identifier.isEmpty())
        outcome.quitPrompt = quitRunningApplication(bundle->identifier, enabled, path, *locNameKey);
    // The app by its bundle first, by its path when that fails.
    std::optional<Platform::KonsaIdentity> written;
    if (bundle) {
        logSetForBundle(konsaID, *bundle, enabled);
        if (!bundle->identifier.isEmpty() && konsa.setForBundle(konsaID, bundle->identifier, enabled))
            written = Platform::KonsaIdentity{bundle->identifier, Platform::kKonsaIdentityBundleIdentifier};
        else
            qCCritical(lcSharedLog).noquote() << "Error. Fall back to path " + path;
    }
    if (!written) {
        if (!konsa.setForPath(konsaID, path, enabled)) {
            qCCritical(lcSharedLog).noquote() << "KonsaAccessSetForPath failed (" + path + ")";
            return outcome;
        }
        written = Platform::KonsaIdentity{path, Platform::kKonsaIdentityPath};
    }
    // Then every other record the row shows, or the row would go on showing the old value.
    outcome.succeeded = setOtherShownRecords(shown, konsaID, *written, enabled, path);
    return outcome;
}

bool forgetApplication(const QString& konsaID, const QString& path, const ShownRecords& shown)
{
    if (!shown.isEmpty())
        return resetShownRecords(shown, path);
    auto& konsa = Platform::konsa();
    if (const std::optional<Bundle> bundle = bundleAt(path)) {
        if (!bundle->identifier.isEmpty() && konsa.resetForBundle(konsaID, bundle->identifier))
            return true;
        qCCritical(lcSharedLog).noquote() << "KonsaAccessResetForBundle failed, trying path...";
    }
    return konsa.resetForPath(konsaID, path);
}

AlertDescription removalFailedAlert(const QString& path)
{
    const QString name = Platform::workspace().displayName(path);
    AlertDescription alert;
    alert.id = QStringLiteral("REMOVE_APP_FAILED ") + path;
    //% "“%1” could not be removed"
    alert.localizedTitle = fillPlaceholders(qtTrId("REMOVE_APP_FAILED_TITLE %@"), {name});
    //% "The system did not accept the change, so the app keeps its access. Try again, or ask the administrator of this computer."
    alert.message = QStringLiteral(QT_TRID_NOOP("REMOVE_APP_FAILED_MESSAGE"));
    //% "OK"
    alert.primaryButtonTitle = QStringLiteral(QT_TRID_NOOP("OK"));
    return alert;
}

std::optional<AlertDescription> quitRunningApplication(const QString& bundleIdentifier, bool enabled,
                                                       const QString& path, const QString& locNameKey)
{
    std::optional<AlertDescription> prompt;
    auto& workspace = Platform::workspace();
    if (!workspace.runningApplications(bundleIdentifier).isEmpty()) {
        const QString applicationPath = workspace.applicationPath(bundleIdentifier);
        const QString name = workspace.displayName(path);
        const QString titleKey = locNameKey + (enabled ? QStringLiteral("_QUIT_ALLOW_TITLE") : QStringLiteral("_QUIT_REVOKE_TITLE"));
        AlertDescription alert;
        alert.id = bundleIdentifier;
        alert.localizedTitle = fillPlaceholders(localizedOrEmpty(titleKey), {name});
        // The message is handed over already filled in; the queue shows a text without a
        // catalogue entry as it stands.
        //% "“%1” may not be able to use this setting until it quits."
        alert.message = fillPlaceholders(qtTrId("QUIT_DESCRIPTION %@"), {name});
        alert.primaryAction = quitAndReopen(bundleIdentifier, applicationPath.isEmpty() ? std::nullopt
                                                                                       : std::optional<QString>(applicationPath));
        prompt = std::move(alert);
    }
    qCInfo(lcSharedLog).noquote() << "bundleID: " + bundleIdentifier + " path: " + path + " appAlert: " + describe(prompt);
    return prompt;
}

} // namespace KonsaWrites
