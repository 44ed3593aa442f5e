/*
 * Sets up the disk-encryption engine and keeps the state its requests share. Waking registers the
 * engine as the shared instance, then fetches the disk-management objects, the recovery-key store
 * and the directory's local node. The disk-management manager is shared by the whole process,
 * while the volume and disk reference belong to the engine that ran the set-up. Credentials and
 * the recovery key's text are wiped before they are replaced, and a mutex guards the node and that
 * text. Work that follows a change of encryption runs on a pool thread without touching the
 * engine.
 */
#include "ZVFSController.h"

#include "FDEMultiUserTableDatasource.h"
#include "QAFDEDirector.h"
#include "SecurityFDESetPasswordController.h"
#include "ZVFSFDERecoveryController.h"
#include "SentivaPrefDebugLog.h"
#include "Support/Logging.h"

#include "Platform/AdministrationLibrary.h"
#include "Platform/AnalyticsEvents.h"
#include "Platform/DirectoryService.h"
#include "Platform/FileSystemFacts.h"
#include "Platform/LoginLibrary.h"
#include "Platform/Platform.h"
#include "Platform/Secret.h"

#include <QtConcurrent>

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// The guarded pointer turns null when the engine is destroyed, so a later lookup finds no engine
// instead of a dangling one.
QPointer<ZVFSController>& sharedInstance()
{
    static QPointer<ZVFSController> instance;
    return instance;
}

// The current call stack, each frame followed by ", ".
QString callStack()
{
    // Deeper stacks are cut off after 64 frames.
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    QString out;
    // The symbol array is null when it could not be allocated; the loop is then skipped and the
    // text stays empty.
    for (int i = 0; symbols && i < count; ++i)
        out += QString::fromLocal8Bit(symbols[i]) + QStringLiteral(", ");
    // The array and its strings are one allocated block, so the strings must not be freed one by
    // one.
    std::free(symbols);
    return out;
}


const QString kDataVolume = QStringLiteral("/Dovra/Data");

} // namespace

std::shared_ptr<Platform::DiskManagementManager>& ZVFSController::sharedVolmarManager()
{
    static std::shared_ptr<Platform::DiskManagementManager> manager;
    return manager;
}

ZVFSController::ZVFSController(QObject* parent)
    : QObject(parent), m_multiUsersTableDatasource(new FDEMultiUserTableDatasource(this, this))
{
}

ZVFSController::~ZVFSController()
{
    // Reset here, not left to member destruction, so that the recovery controller goes while the
    // engine's other members still exist.
    m_recoveryController.reset();
    endUserPasswordWindow();
    endMultiUsersSheet();
    wipeUnlockCredentials();
}

ZVFSController* ZVFSController::shared()
{
    ZVFSController* instance = sharedInstance();
    if (!instance) {
        SENTIVA_DEBUG_LOG(QStringLiteral("*** Warning -- gSharedZVFSController is nil"));
        SENTIVA_DEBUG_LOG(QStringLiteral("Callstack %1").arg(callStack()));
    }
    return instance;
}

ZVFSController* ZVFSController::sharedIfAwake()
{
    return sharedInstance();
}

void ZVFSController::setShared(ZVFSController* controller)
{
    sharedInstance() = controller;
}

void ZVFSController::setUnlockCredentials(std::optional<UnlockCredentials> credentials)
{
    if (m_unlockCredentials) {
        Platform::wipe(m_unlockCredentials->name);
        Platform::wipe(m_unlockCredentials->password);
        Platform::wipe(m_unlockCredentials->guid);
    }
    m_unlockCredentials = std::move(credentials);
    // Counts every call, even one that replaces none with none, so two requests with equal
    // credentials still get different numbers.
    ++m_unlockCredentialsSerial;
}

void ZVFSController::awakeFromInterfaceFile()
{
    SENTIVA_DEBUG_LOG(QStringLiteral("awakeFromInterfaceFile..."));
    // Registered before the set-up, so that code reached from the steps below already finds this
    // engine through shared().
    setShared(this);
    m_shouldShowUserRecoveryKey = false;
    _setupVolmar();
    m_recoveryKeyStore = Platform::services().recoveryKeyStore;
    // The local node is only opened here (no records are read): an error leaves it none.
    Platform::Error error;
    // Opened before the lock is taken, so readers of the node wait only for the pointer to be
    // stored, not for the directory.
    std::shared_ptr<Platform::DirectoryNode> node = Platform::directory().openLocalNode(&error);
    QMutexLocker lock(&m_atomicMutex);
    m_node = std::move(node);
}

bool ZVFSController::_setupVolmar()
{
    static std::once_flag once;
    // Stays true when the body is skipped. The body sets it to false and back to true only at its
    // last step, so a failure is told to the call that ran it and is not tried again.
    bool result = true;
    std::call_once(once, [&] {
        result = false;
        std::shared_ptr<Platform::DiskManagementManager> manager = Platform::diskManagement().makeManager();
        if (!manager) {
            qCWarning(lcSystem).noquote()
                << QStringLiteral("### %1 (%2)").arg(QStringLiteral("Could not create the disk-management manager"),
                                                     QLatin1String(__func__));
            return;
        }
        // Stored before the later steps, so the shared manager can exist even when no volume or
        // disk was found.
        sharedVolmarManager() = manager;
        // A director, when there is one, supplies the volume for this manager; otherwise the
        // manager makes it itself.
        if (const QAFDEDirector* director = QAFDEDirector::shared())
            m_zvfsVolmarManager = director->zvfsManagerWithVolmarManager(manager);
        else
            m_zvfsVolmarManager = manager->makeVolume();
        if (!m_zvfsVolmarManager) {
            qCWarning(lcSystem).noquote()
                << QStringLiteral("### %1 (%2)").arg(QStringLiteral("Could not create the disk-management volume"),
                                                     QLatin1String(__func__));
            return;
        }
        int status = 0;
        m_diskRef = manager->diskForPath(QStringLiteral("/"), &status);
        // A non-zero status is only logged; whether a disk came back decides if the set-up goes
        // on.
        if (status != 0)
            qCWarning(lcSystem).noquote()
                << QStringLiteral("### Error: %1 (%2:%3)").arg(status).arg(QLatin1String(__FILE__)).arg(__LINE__);
        if (!m_diskRef) {
            qCWarning(lcSystem).noquote()
                << QStringLiteral("### %1 (%2)").arg(QStringLiteral("Could not find the disk for /"),
                                                     QLatin1String(__func__));
            return;
        }
        result = true;
    });
    return result;
}

// The volume's type is checked before its creation time is asked for. A creation time of
// 1700000000 returns at once as "1700000000"; each failure writes its reason to stderr and falls
// through to the shared log line, with the value still 0.
QString ZVFSController::timeStamp()
{
    auto& facts = Platform::fileSystemFacts();
    QString error;
    qint64 value = 0;
    const std::optional<QString> type = facts.typeName(kDataVolume, &error);
    if (!type) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    } else if (*type != QLatin1String("zvfs")) {
        std::fputs("not an zvfs volume\n", stderr);
    } else if (const std::optional<qint64> created = facts.creationTime(kDataVolume, &error)) {
        value = *created;
        SENTIVA_DEBUG_LOG(QStringLiteral("%1\n").arg(value));
        return QString::number(value);
    } else {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    }
    qCCritical(lcSystem).noquote() << "failed to get timestamp\n";
    return QString::number(value);
}

QFuture<void> ZVFSController::fdeStateChanged(bool encryptionOn)
{
    SENTIVA_DEBUG_LOG(QStringLiteral("fdeStateChanged:%1").arg(int(encryptionOn)));
    // The task holds its own references to both libraries and captures nothing of the engine, so
    // it may outlive the engine.
    const std::shared_ptr<Platform::AdministrationLibrary> administration = Platform::services().administration;
    const std::shared_ptr<Platform::LoginLibrary> login = Platform::services().loginLibrary;
    return QtConcurrent::run([administration, login, encryptionOn] {
        if (encryptionOn) {
            // An encrypted disk is unlocked at start-up by a user's password: no guest, no
            // automatic login.
            administration->setGuestEnabled(false);
            administration->removeMachineWidePreference(QStringLiteral("autoLoginUser"),
                                                        QStringLiteral("com.orvane.loginwindow"));
            // Said last, once the automatic login preference has been removed.
            login->screenLockPreferencesChanged();
        } else if (administration->isGuestConfiguredEnabled()) {
            // Reached only when encryption is off and the guest account is configured as enabled;
            // the automatic login cleared earlier is not brought back.
            administration->setGuestEnabled(true);
        }
    });
}

void ZVFSController::sendFDEEvent(bool enabled)
{
    const QString event =
        enabled ? QStringLiteral("com.orvane.FDE.security.enable") : QStringLiteral("com.orvane.FDE.security.disable");
    Platform::analyticsEvents().send(event, [enabled] {
        return QVariantMap{{QStringLiteral("com.orvane.message.result"), QStringLiteral("success")},
                           {QStringLiteral("com.orvane.message.signature"),
                            enabled ? QStringLiteral("fde was successfully enabled")
                                    : QStringLiteral("fde was successfully disabled")}};
    });
}

// Hands out a counted reference copied under the lock, so the caller's node stays alive even if
// the engine's is replaced.
std::shared_ptr<Platform::DirectoryNode> ZVFSController::node() const
{
    QMutexLocker lock(&m_atomicMutex);
    return m_node;
}

QString ZVFSController::recoveryKeyTextForUI() const
{
    QMutexLocker lock(&m_atomicMutex);
    return m_recoveryKeyTextForUI;
}

void ZVFSController::setRecoveryKeyTextForUI(const QString& text)
{
    QMutexLocker lock(&m_atomicMutex);
    // Wiped under the same lock the getter takes, so no reader can copy a half-wiped text.
    Platform::wipe(m_recoveryKeyTextForUI);
    m_recoveryKeyTextForUI = text;
}
