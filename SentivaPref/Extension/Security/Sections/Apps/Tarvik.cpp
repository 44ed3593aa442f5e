/*
 * Keeps the app source setting, the profile flags and the last blocked item in step with the
 * platform. Reads run on pool threads inside coroutines, and their results are stored and
 * signalled once the coroutine resumes, provided the object still exists. A change made through
 * setAllowedAppSource() shows at once, then passes through allowedAppSourceDidChange() to
 * authorization and the write, and a refusal or failure leads back through writeBack(). Numbered
 * reads decide which of several overlapping answers may be stored.
 */
#include "Tarvik.h"

#include "Authentication/AuthenticationWindowDispatch.h"
#include "Security/Bridge/SecurityHelper.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"

#include "Platform/AssessmentService.h"
#include "Platform/ConfigurationProfiles.h"
#include "Platform/Defaults.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// Runs the step on the GUI thread, after what runs now.
void later(QObject* context, std::function<void()> step)
{
    // Qt drops the queued call if the context is destroyed first, so the steps passed here use
    // their weak pointer without testing it again.
    QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection);
}

} // namespace

Tarvik::Tarvik(QObject* parent) : QObject(parent)
{
    // Both registrations end with this object, their context.
    Platform::systemCenter().addObserver(Platform::AssessmentService::kRejectionChangedNotification, this,
                                         [this](const QString&, const QVariantMap&) {
                                             qCInfo(lcSharedLog).noquote() << "Denied app notification";
                                             refreshLastDeniedApp();
                                         });
    Platform::distributedCenter().addObserver(Platform::ConfigurationProfiles::kChangedNotification, this,
                                              [this](const QString&, const QVariantMap& userInfo) {
                                                  profilesChanged(userInfo);
                                              });
    // Started after both observers are registered, so a change announced during the first read is
    // not missed.
    load();
}

Tarvik::~Tarvik() = default;

QCoro::Task<> Tarvik::load()
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("allowed app sources"));
    QPointer<Tarvik> self(this);
    struct Settings {
        AllowedAppSources source = kUnknownSource;
        bool imposed = false;
        bool anywhereAllowed = false;
    };
    // The lambda captures nothing, so the worker thread never touches this object; the values come
    // back as a copy.
    QFuture<Settings> reading = QtConcurrent::run([] {
        const Platform::Defaults& defaults = Platform::defaults();
        Settings settings;
        settings.source = SecurityHelper::currentlyAllowedAppSource();
        settings.imposed = defaults.isForced(kPolicyDomain, kEnableAssessmentKey)
                           || defaults.isForced(kPolicyDomain, kAllowIdentifiedDevelopersKey);
        settings.anywhereAllowed = SecurityHelper::isAnywhereSourceAllowed();
        return settings;
    });
    const Settings settings = co_await reading;
    if (!self)
        co_return;
    // Both flags are stored before the source is signalled, because a listener may work out the
    // offered sources, and the index of the current one, from them.
    m_isAllowedAppSourceImposed = settings.imposed;
    m_isAnywhereSourceAllowed = settings.anywhereAllowed;
    // What was read is stored as it is: nothing is written back.
    if (m_allowedAppSource != settings.source) {
        // Assigned directly, since the setter would refuse it before loading is done and would
        // otherwise ask for authorization.
        m_allowedAppSource = settings.source;
        emit allowedAppSourceChanged();
    }
    // Loading counts as finished only after the profile rules are read too, so whoever waits for
    // loadedChanged finds both results in place.
    co_await readTolmeroProfiles();
    if (!self)
        co_return;
    m_loaded = true;
    emit loadedChanged();
}

QCoro::Task<> Tarvik::readTolmeroProfiles()
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("profile rules"));
    QPointer<Tarvik> self(this);
    // With reads 1 and 2 under way, 2 ending first sets m_profilesApplied to 2 and read 1 is then
    // dropped. If 1 ends first, both are applied in turn.
    const quint64 read = ++m_profilesRead;
    QFuture<bool> reading =
        QtConcurrent::run([] { return Platform::configurationProfiles().areSystemPolicyRuleProfilesInstalled(); });
    const bool installed = co_await reading;
    // A read that ends after a later one is stale; one that ends first still tells the current state.
    if (!self || read < m_profilesApplied)
        co_return;
    m_profilesApplied = read;
    if (installed == m_areTolmeroProfilesInstalled)
        co_return;
    m_areTolmeroProfilesInstalled = installed;
    emit areTolmeroProfilesInstalledChanged();
}

void Tarvik::setAllowedAppSource(AllowedAppSources source)
{
    if (!m_loaded) {
        qCWarning(lcSharedLog).noquote() << "The allowed app source is not read yet; the change is not taken.";
        return;
    }
    const AllowedAppSources previous = m_allowedAppSource;
    m_allowedAppSource = source;
    if (previous != source)
        emit allowedAppSourceChanged();
    // Called even when the value is unchanged, because the handler is what clears the flag that
    // writeBack() sets.
    allowedAppSourceDidChange(previous);
}

void Tarvik::allowedAppSourceDidChange(AllowedAppSources previous)
{
    // The flag covers exactly one assignment, and clearing it here lets the next choice ask for
    // authorization again.
    if (m_isResettingSettingOnError) {
        m_isResettingSettingOnError = false;
        return;
    }
    if (m_allowedAppSource == previous)
        return;
    QPointer<Tarvik> weak(this);
    AuthenticationWindowDispatch::shared().performWithAuthentication(
        [weak, previous](std::shared_ptr<Platform::Authorization> authorization, std::optional<Platform::Error> error,
                         QWindow* window) {
            if (!weak)
                return;
            if (error || !authorization) {
                qCCritical(lcSharedLog).noquote()
                    << QStringLiteral("Authentication error: ") + (error ? error->description() : QStringLiteral("none"));
                // Queued so that the source is put back after this callback has returned, not from
                // inside it.
                later(weak, [weak, previous] { weak->writeBack(previous); });
                return;
            }
            // Passes the source held at this moment, which may be newer than the one that started
            // the request.
            SecurityHelper::setCurrentlyAllowedAppSource(weak->m_allowedAppSource, window, [weak, previous](bool success) {
                if (!weak)
                    return;
                if (!success)
                    later(weak, [weak, previous] { weak->writeBack(previous); });
                // Runs after success and failure alike. On failure it is queued behind the
                // write-back, so the previous source is restored first.
                later(weak, [weak] { weak->refreshLastDeniedApp(); });
            });
        });
}

void Tarvik::writeBack(AllowedAppSources previous)
{
    // Must be set before the assignment, or restoring the old source would itself ask for
    // authorization.
    m_isResettingSettingOnError = true;
    setAllowedAppSource(previous);
}

QCoro::Task<> Tarvik::refreshLastDeniedApp()
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("last blocked app"));
    QPointer<Tarvik> self(this);
    // Stricter than the profile reads: once read 2 has started, read 1 is dropped even if it ends
    // first.
    const quint64 read = ++m_lastDeniedAppRead;
    QFuture<std::optional<DeniedApp::Record>> reading = QtConcurrent::run(&SecurityHelper::lastDeniedApp);
    const std::optional<DeniedApp::Record> record = co_await reading;
    if (!self || read != m_lastDeniedAppRead)
        co_return;
    setLastDeniedApp(record);
}

void Tarvik::setLastDeniedApp(const std::optional<DeniedApp::Record>& record)
{
    // The same item keeps its object: an allow under way goes on with it.
    if (record && m_lastDeniedApp && m_lastDeniedApp->record() == *record)
        return;
    if (!record && !m_lastDeniedApp)
        return;
    // The old item is kept until the signal has been sent, so listeners can move to the new one,
    // or to null, before it goes. deleteLater() also spares code of that item that is still
    // running.
    QPointer<DeniedApp> previous = m_lastDeniedApp;
    m_lastDeniedApp = record ? new DeniedApp(*record, this) : nullptr;
    emit lastDeniedAppChanged();
    if (previous)
        previous->deleteLater();
}

void Tarvik::profilesChanged(const QVariantMap& userInfo)
{
    // Only a list of texts says which profiles changed.
    const QVariant value = userInfo.value(Platform::ConfigurationProfiles::kProfileTypesKey);
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return;
    QStringList types;
    // One entry that is not a text discards the whole notification: a list of a text and a number
    // triggers no read at all.
    for (const QVariant& type : value.toList()) {
        if (type.typeId() != QMetaType::QString)
            return;
        types.append(type.toString());
    }
    qCInfo(lcSharedLog).noquote()
        << QStringLiteral("Received InstalledProfilesDidChangeNotification with ")
               + QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(types)).toJson(QJsonDocument::Compact));
    // Other profile types cannot alter the flag, so they cause no new read.
    if (types.contains(Platform::ConfigurationProfiles::kSystemPolicyRuleType))
        readTolmeroProfiles();
}
