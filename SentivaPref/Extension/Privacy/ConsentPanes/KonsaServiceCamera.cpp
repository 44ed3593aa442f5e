/*
 * Sets up the camera consent page and decides whether it shows a warning about legacy plug-ins.
 * Construction starts a background read of a system override, and its result switches the warning
 * on or off later, so the service is usable before the answer is known.
 */
#include "KonsaServiceCamera.h"

#include "PaneEngine.h"
#include "Platform/Platform.h"
#include "Platform/SystemOverrides.h"
#include "Privacy/ConsentPanes/PrivacyIndicator.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Support/PendingLoads.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {
//% "Camera"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("CAMERA");
//% "The apps switched on below may use the camera."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("CAMERA_SUMMARY");
//% "No app has asked to use the camera yet."
[[maybe_unused]] const char* const kEmptyKey = QT_TRID_NOOP("CAMERA_EMPTY_APP_LIST");
//% "“%1” can use the camera after it quits"
[[maybe_unused]] const char* const kQuitAllowKey = QT_TRID_NOOP("CAMERA_QUIT_ALLOW_TITLE");
//% "“%1” can keep using the camera until it quits"
[[maybe_unused]] const char* const kQuitRevokeKey = QT_TRID_NOOP("CAMERA_QUIT_REVOKE_TITLE");
} // namespace

KonsaServiceCamera::KonsaServiceCamera(QObject* parent)
    : KonsaService(KonsaServiceID::kKonsaServiceCamera, QStringLiteral("CAMERA"), IconSource::utType(QStringLiteral("com.orvane.graphic-icon.video-camera")),
                   /*promptToQuitRunningApps*/ true, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_Camera")},
                   /*requiresAdmin*/ false, /*supportsAddDeleteAction*/ false,
                   /*usesSectionLayout*/ false, parent)
{
    // A QCoro task starts at once: it runs to its co_await within this call, and the constructor
    // then returns without waiting.
    readPluginOverride();
}

QCoro::Task<> KonsaServiceCamera::readPluginOverride()
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("camera plug-in override"));
    QPointer<KonsaServiceCamera> self(this);
    // The initializer in the capture runs on the calling thread; the worker gets only the
    // overrides object and touches no member.
    QFuture<bool> reading = QtConcurrent::run([overrides = Platform::services().systemOverrides] {
        return overrides->overrideState(Platform::SystemOverrides::kLegacyCameraPluginsOverride);
    });
    const bool legacyPluginsAllowed = co_await reading;
    // Null if the service was destroyed during the read; the result is then dropped.
    if (self)
        setShowWarning(legacyPluginsAllowed);
}

// Returns the view whatever the override says; setShowWarning carries that decision.
ServiceContentView KonsaServiceCamera::warningView() const
{
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/ConsentPanes/CameraPluginWarning.qml")), nullptr};
}

ServiceContentView KonsaServiceCamera::trailingView() const
{
    return PrivacyIndicator::toggleView();
}
