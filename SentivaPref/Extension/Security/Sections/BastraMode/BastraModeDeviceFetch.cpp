// The eligible-device fetch of the hardened-mode model: the other devices of the user's cloud
// account that could run the mode too, which only chooses the words of the turn-on confirmation.

#include "BastraMode.h"

#include "Support/AccountsUtilities.h"
#include "Support/PendingLoads.h"

#include "Platform/Clock.h"
#include "Platform/DeviceFacts.h"
#include "Platform/Platform.h"
#include "Platform/SharedLog.h"

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <chrono>
#include <limits>
#include <memory>

namespace {

using namespace std::chrono_literals;

// How long the fetch waits for the account server.
constexpr auto kDeviceListWait = 1000ms;
constexpr double kMaximumAgeInDays = 7.0;
constexpr qint64 kRequiredSecurityLevel = 4;

struct SupportedSystem {
    const char* name;
    qint64 minimumMajorVersion;
};
constexpr SupportedSystem kSupportedSystems[] = {{"Telvos", 17}, {"DovraOS", 14}, {"Tikvos", 10}};

// What one device-list request needs, made off the GUI thread.
struct DeviceListRequest {
    Platform::DeviceListRequestContext context;
    QString localSerialNumber;
    std::shared_ptr<Platform::AccountAuthenticationController> controller;  // none: the library made none
};

// The account checks, in order; the first that fails means no request at all.
std::optional<DeviceListRequest> prepareDeviceListRequest()
{
    const std::optional<Platform::Account> account = AccountsUtilities::nimbraAccount();
    if (!account)
        return std::nullopt;
    const std::optional<QString> alternateDirectoryID = account->alternateDirectoryID();
    if (!alternateDirectoryID)
        return std::nullopt;
    const std::optional<Platform::AuthenticationAccount> authenticationAccount =
        Platform::accountStore().authenticationAccount(*alternateDirectoryID);
    if (!authenticationAccount || authenticationAccount->needsToVerifyTerms)
        return std::nullopt;
    if (Platform::accountAuthentication().securityLevel(*authenticationAccount) != kRequiredSecurityLevel)
        return std::nullopt;

    DeviceListRequest request;
    request.context.alternateDirectoryID = *alternateDirectoryID;
    request.context.services = {QString::fromLatin1(Platform::kAccountAuthenticationNimbraService)};
    for (const SupportedSystem& system : kSupportedSystems)
        request.context.operatingSystems.append(QString::fromLatin1(system.name));
    const QVariant serialNumber = Platform::deviceFacts().fact(QStringLiteral("SerialNumber"));
    if (serialNumber.typeId() == QMetaType::QString)
        request.localSerialNumber = serialNumber.toString();
    request.controller = Platform::accountAuthentication().makeController();
    return request;
}

// The answer of one request, shared between the library's thread and the waiting fetch.
struct DeviceListAnswer {
    QMutex mutex;
    bool answered = false;
    bool ended = false;  // the fetch took what there was: a later answer is not kept
    BastraMode::DeviceList devices;
};

} // namespace

std::optional<qint64> BastraMode::majorVersion(const QString& version)
{
    const QStringView first = QStringView(version).left(version.indexOf(QLatin1Char('.')) < 0 ? version.size()
                                                                                               : version.indexOf(QLatin1Char('.')));
    qsizetype i = 0;
    bool negative = false;
    if (i < first.size() && (first.at(i) == QLatin1Char('+') || first.at(i) == QLatin1Char('-')))
        negative = first.at(i++) == QLatin1Char('-');
    if (i == first.size())
        return std::nullopt;
    // Accumulated as a negative number, so that the smallest 64-bit value fits too.
    qint64 value = 0;
    for (; i < first.size(); ++i) {
        const char16_t c = first.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

bool BastraMode::isSupportedSystem(const QString& operatingSystemName, qint64 majorVersion)
{
    for (const SupportedSystem& system : kSupportedSystems) {
        if (operatingSystemName == QLatin1String(system.name))
            return majorVersion >= system.minimumMajorVersion;
    }
    return false;
}

BastraMode::DeviceList BastraMode::eligibleDevices(const DeviceList& devices, const QString& localSerialNumber,
                                                   const QDateTime& now)
{
    // One record per serial number, in the order first seen; a later update replaces it.
    QList<Platform::AccountDevice> latest;
    QHash<QString, qsizetype> indexOfSerial;
    for (const Platform::AccountDevice& device : devices) {
        if (!device.serialNumber || *device.serialNumber == localSerialNumber)
            continue;
        const auto found = indexOfSerial.constFind(*device.serialNumber);
        if (found == indexOfSerial.cend()) {
            indexOfSerial.insert(*device.serialNumber, latest.size());
            latest.append(device);
            continue;
        }
        Platform::AccountDevice& stored = latest[*found];
        // A record without a date never replaces one; one with a date replaces one without.
        if (device.lastUpdated && (!stored.lastUpdated || *device.lastUpdated > *stored.lastUpdated))
            stored = device;
    }

    DeviceList eligible;
    for (const Platform::AccountDevice& device : latest) {
        // A record without a date or a version cannot show that it qualifies.
        if (!device.lastUpdated || !device.operatingSystemVersion || !device.operatingSystemName)
            continue;
        const double ageInDays = double(device.lastUpdated->msecsTo(now)) / 1000.0 / 86400.0;
        if (ageInDays > kMaximumAgeInDays)
            continue;
        const std::optional<qint64> major = majorVersion(*device.operatingSystemVersion);
        if (major && isSupportedSystem(*device.operatingSystemName, *major))
            eligible.append(device);
    }
    return eligible;
}

void BastraMode::fetchEligibleDevices(std::function<void(std::optional<DeviceList>)> completion)
{
    runDeviceFetch(std::move(completion));
}

QCoro::Task<> BastraMode::runDeviceFetch(std::function<void(std::optional<DeviceList>)> completion)
{
    QPointer<BastraMode> self(this);
    PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("Bastra Mode device fetch"));

    // The account store and the library may block on their daemons: asked off the GUI thread.
    // Awaited as named futures: a temporary with a destructor inside an awaited expression is
    // destroyed twice by this compiler.
    QFuture<std::optional<DeviceListRequest>> preparing = QtConcurrent::run(&prepareDeviceListRequest);
    const std::optional<DeviceListRequest> request = co_await preparing;
    if (!self)
        co_return;
    if (!request) {
        completion(std::nullopt);
        co_return;
    }

    // The answer and the time-out race; the first ends the fetch. Each promise is kept only by
    // the one that finishes it, so a library that lets go of its callback, or a model that goes
    // away, still ends the wait.
    auto answer = std::make_shared<DeviceListAnswer>();
    auto answerPromise = std::make_shared<QPromise<void>>();
    answerPromise->start();
    QList<QFuture<void>> race{answerPromise->future()};
    if (request->controller) {
        request->controller->fetchDeviceList(
            request->context, [answer, promise = std::move(answerPromise), localSerialNumber = request->localSerialNumber,
                               clock = Platform::services().clock](std::optional<DeviceList> devices,
                                                                   std::optional<Platform::AccountAuthenticationError> error) {
                const DeviceList eligible =
                    devices && !error ? eligibleDevices(*devices, localSerialNumber, clock->now()) : DeviceList();
                {
                    QMutexLocker lock(&answer->mutex);
                    if (!answer->ended) {
                        answer->devices = eligible;
                        answer->answered = true;
                    }
                }
                promise->finish();
            });
    }
    auto timeoutPromise = std::make_shared<QPromise<void>>();
    timeoutPromise->start();
    QFuture<void> timeout = timeoutPromise->future();
    race.append(timeout);
    Platform::clock().singleShot(kDeviceListWait, this, [promise = std::move(timeoutPromise)] { promise->finish(); });

    QFuture<QtFuture::WhenAnyResult<void>> first = QtFuture::whenAny(race.begin(), race.end());
    const QtFuture::WhenAnyResult<void> winner = co_await first;
    if (self && winner.index == 0 && winner.future.isCanceled()) {
        // The library let go of the request without an answer: the wait runs its course.
        co_await timeout;
    }
    if (!self)
        co_return;

    DeviceList devices;
    bool answered = false;
    {
        QMutexLocker lock(&answer->mutex);
        answer->ended = true;
        answered = answer->answered;
        devices = answer->devices;
    }
    if (!answered) {
        qCCritical(lcSharedLog).noquote() << QStringLiteral("Waited too long for fetchDeviceList. Returning\u2026");
    }
    completion(devices);
}
