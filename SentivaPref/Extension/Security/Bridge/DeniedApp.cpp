/*
 * Lets a blocked app or script run after all. allowInWindow asks for an administrator's
 * authorization, which an app skips while the overrides feature is on, and then allow runs
 * allowItem on a pool thread with a copy of the record. allowItem makes one platform call chosen
 * by two flags of the record, and its result returns to the application object's thread for the
 * completion. The object is held through a QPointer because it can be destroyed while the prompt
 * is open.
 */
#include "DeniedApp.h"

#include "Authentication/Authentication.h"
#include "Support/Logging.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/AppLaunchService.h"
#include "Platform/ExecutionPolicyService.h"
#include "Platform/FeatureFlagService.h"
#include "Platform/Platform.h"

#include <QCoreApplication>
#include <QFuture>
#include <QTextBoundaryFinder>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The platform's feature that lets a blocked app (not a script) run without authorization.
const QString kOverridesDomain = QStringLiteral("SystemPolicy");
const QString kOverridesFeature = QStringLiteral("NewTarvikOverrides");

constexpr quint32 kAllowLaunchFlags =
    Platform::AppLaunchService::kLaunchDefaults | Platform::AppLaunchService::kLaunchAsync
    | Platform::AppLaunchService::kLaunchUserApproved;

// The step that lets the item run, with the platform's blocking calls; true when it may run.
bool allowItem(const DeniedApp::Record& record)
{
    const QString url = record.url.toString();
    Platform::Error error;
    // Both flags are needed here: a script that does not require direct approval falls through to
    // the launch at the end, just as an app does.
    if (record.requiresDirectApproval && record.isScript) {
        auto& policy = Platform::executionPolicy();
        if (!policy.offersTarvikOverrides()) {
            qCWarning(lcSystem).noquote() << "The execution-policy service offers no override for a script.";
            return false;
        }
        // A record without an identifier passes an empty byte array, so the service's own answer
        // decides the result.
        const bool added = policy.addTarvikOverride(record.persistentIdentifier.value_or(QByteArray()), &error);
        if (!added)
            qCWarning(lcSystem).noquote()
                << QStringLiteral("addTarvikOverrideForPersistentIdentifier failed (%1), error: %2").arg(url, error.description());
        return added;
    }
    if (record.requiresDirectApproval) {
        const bool added = Platform::executionPolicy().addUserIntent(url, &error);
        if (!added)
            qCWarning(lcSystem).noquote()
                << QStringLiteral("addTarvikUserIntent failed (%1), error: %2").arg(url, error.description());
        return added;
    }
    // Reached only when no direct approval is required. The app that tried to open the item, when
    // the record names one, is asked to open it again.
    Platform::LaunchSpecification specification;
    if (record.hostAppURL)
        specification.applicationURL = record.hostAppURL->toString();
    if (!record.url.isEmpty())
        specification.itemURLs = {url};
    specification.flags = kAllowLaunchFlags;
    const int status = Platform::appLaunch().openWithSpecification(specification);
    if (status != 0)
        qCWarning(lcSystem).noquote() << QStringLiteral("openWithSpecification(%1) failed with status %2").arg(url).arg(status);
    return status == 0;
}

} // namespace

QString DeniedApp::shortenedName(const QString& name)
{
    // A name of 32 units is returned whole. A plain name of 40 units keeps units 0 to 9 and 30 to
    // 39, which makes 21 units with the ellipsis.
    constexpr qsizetype kLongest = 32;
    constexpr qsizetype kKept = 10;
    if (name.size() <= kLongest)
        return name;
    // The whole characters that cover the units between the ten at each end.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    // When unit 10 lies inside a character, the cut moves back to that character's start, so the
    // whole character is dropped. A surrogate pair at units 9 and 10 gives a start of 9.
    characters.setPosition(kKept);
    const qsizetype start = characters.isAtBoundary() ? kKept : characters.toPreviousBoundary();
    // The mirror case moves forward: in a name of 40 units, a pair at units 29 and 30 moves the
    // cut from 30 to 31.
    characters.setPosition(name.size() - kKept);
    const qsizetype end = characters.isAtBoundary() ? name.size() - kKept : characters.toNextBoundary();
    return name.left(start) + QChar(0x2026) + name.mid(end);
}

DeniedApp::DeniedApp(Record record, QObject* parent) : QObject(parent), m_record(std::move(record)) {}

void DeniedApp::allowInWindow(QWindow* window, Completion completion)
{
    if (!window) {
        const QString file = QString::fromLatin1(__FILE__).section(QLatin1Char('/'), -1);
        qCCritical(lcSharedLog).noquote() << QStringLiteral("%1:%2:: Missing window").arg(file).arg(__LINE__);
        completion(false);
        return;
    }
    QPointer<DeniedApp> self(this);
    // The feature covers apps only, so a script goes through authentication even while it is on.
    if (Platform::featureFlags().isEnabled(kOverridesDomain, kOverridesFeature) && !m_record.isScript) {
        allow(self, std::move(completion));
        return;
    }
    Authentication::authenticate(
        window, [self, completion = std::move(completion)](std::shared_ptr<Platform::Authorization> authorization,
                                                           std::optional<Platform::Error> error) {
            if (error && error->code == Platform::AdministrationLibrary::promptAlreadyShown) {
                qCWarning(lcSharedLog).noquote()
                    << QStringLiteral("Authentication already being shown with error: %1").arg(error->description());
                completion(false);
                return;
            }
            // A missing authorization counts as a refusal even when no error came with it.
            if (error || !authorization || !self) {
                completion(false);
                return;
            }
            allow(self, completion);
        });
}

void DeniedApp::allow(QPointer<DeniedApp> self, Completion completion)
{
    if (!self) {
        completion(false);
        return;
    }
    // The record is copied before the worker starts, so the worker does not touch the object and
    // goes on if the object is deleted.
    QFuture<bool> allowing = QtConcurrent::run([record = self->m_record] { return allowItem(record); });
    // The context is the application rather than this object, so the completion still runs when
    // the object was deleted during the work.
    allowing.then(QCoreApplication::instance(), [completion = std::move(completion)](bool allowed) { completion(allowed); });
}
