/*
 * Presents the simulated encryption service as a disk-management interface that answers with
 * integer result codes. A caller takes a manager, turns a path into a disk reference, and passes
 * that reference to a volume object, which checks it again on each call. Managers and volumes hold
 * the same shared record of machine, encryption service, directory and state file, so a conversion
 * started through one shows in the others. Encryption state and conversions live in the encryption
 * service; the state file here adds only the length of the last conversion started and a one-time
 * order to fail.
 */
#include "SimulatedDiskManagement.h"

#include "StoredValue.h"

#include "SimulatedDirectoryService.h"
#include "SimulatedDiskEncryptionService.h"
#include "SimulatedFileSystemFacts.h"

#include <QHash>

namespace Simulated {

namespace {

using Volume = Platform::DiskManagementVolume;
using Encryption = SimulatedDiskEncryptionService;
// Length in milliseconds of the conversion last started through start(); progress() measures
// against it.
const QString kTotalKey = QStringLiteral("ConversionTotalMilliseconds");
// Holds "encrypt" or "decrypt" until a start of that kind takes it out.
const QString kFailNextKey = QStringLiteral("FailNext");

// Only the device name counts, so references made from either accepted path are treated alike.
bool isDataDisk(const Platform::DiskReference& disk)
{
    return disk.deviceName == SimulatedDiskManagement::kDataDisk;
}

using Shared = std::shared_ptr<const SimulatedDiskManagement::Volume>;

class SimulatedDiskManagementVolume final : public Platform::DiskManagementVolume {
public:
    explicit SimulatedDiskManagementVolume(Shared volume) : m_service(std::move(volume)) {}

    // The test of statusOf() relies on success being zero: any other value goes straight back to
    // the caller, with the output left unwritten. The output pointer may be null, as in the other
    // queries here.
    int encryptionState(const Platform::DiskReference& disk, bool* encrypted) override
    {
        Platform::DiskEncryptionHandle::Status status;
        if (const int result = statusOf(disk, &status))
            return result;
        if (encrypted)
            *encrypted = status.enabled;
        return success;
    }

    int conversionState(const Platform::DiskReference& disk, quint8* type, quint8* state, bool* paused) override
    {
        Platform::DiskEncryptionHandle::Status status;
        if (const int result = statusOf(disk, &status))
            return result;
        QString error;
        const std::optional<Encryption::Conversion> conversion = m_service->encryption->conversion(&error);
        // A paused conversion keeps its kind and still counts as converting; only the paused flag
        // tells it apart. One waiting on battery during encryption gives encrypting, converting
        // and true.
        if (type)
            *type = !conversion ? quint8(noConversion)
                : conversion->kind == Encryption::ConversionKind::encrypt ? quint8(encrypting)
                                                                           : quint8(decrypting);
        if (state)
            *state = conversion ? quint8(converting) : quint8(idle);
        if (paused)
            *paused = conversion && conversion->substate != Encryption::Substate::running;
        return success;
    }

    int startEncrypting(const Platform::DiskReference& disk, const QString& cryptoUserUUID, const QByteArray& password,
                        const QVariantList& /*newUserRecords*/, const QVariantMap& /*options*/) override
    {
        if (!isDataDisk(disk))
            return noSuchDisk;
        // The password check comes last because it is slow; an unknown UUID, a user without a
        // token or an empty password is refused before it. One code covers all these cases, so the
        // caller can't tell which applied.
        if (!holdsToken(cryptoUserUUID) || password.isEmpty()
            || !m_service->directory->verifyPasswordOfUUID(cryptoUserUUID, password))
            return credentialsRefused;
        return start(disk, Encryption::ConversionKind::encrypt);
    }

    int startDecrypting(const Platform::DiskReference& disk, const QVariantMap& options) override
    {
        if (!isDataDisk(disk))
            return noSuchDisk;
        // Here the credentials come from the options. A missing entry reads as empty and so ends
        // in credentialsRefused.
        const QString uuid = options.value(QStringLiteral("CryptoUserUUID")).toString();
        const QByteArray password = options.value(QStringLiteral("PlainPassphrase")).toByteArray();
        if (!holdsToken(uuid) || password.isEmpty() || !m_service->directory->verifyPasswordOfUUID(uuid, password))
            return credentialsRefused;
        return start(disk, Encryption::ConversionKind::decrypt);
    }

    int progress(const Platform::DiskReference& disk, int* percentComplete) override
    {
        if (!isDataDisk(disk))
            return noSuchDisk;
        QString error;
        const std::optional<Encryption::Conversion> conversion = m_service->encryption->conversion(&error);
        if (!conversion)
            return noConversionRunning;
        // The recorded total can be absent or too short when a conversion was started directly on
        // the encryption service. Taking the larger of it and the remaining time keeps the
        // percentage from going below 0, and the 1 prevents division by zero.
        const qint64 total = std::max({m_service->state.read().integer(kTotalKey).value_or(0),
                                       conversion->remainingMilliseconds, qint64(1)});
        // Multiplies before the integer division, which rounds down: with a total of 120000 and
        // 30000 remaining, 90000 * 100 / 120000 gives 75. With no recorded total and 30000
        // remaining, the result is 0.
        if (percentComplete)
            *percentComplete = int((total - std::max<qint64>(0, conversion->remainingMilliseconds)) * 100 / total);
        return success;
    }

    // Unlike progress(), having no conversion is a success here, with 0 seconds. Otherwise
    // milliseconds become fractional seconds: 45500 gives 45.5.
    int timeRemaining(const Platform::DiskReference& disk, double* seconds) override
    {
        if (!isDataDisk(disk))
            return noSuchDisk;
        QString error;
        const std::optional<Encryption::Conversion> conversion = m_service->encryption->conversion(&error);
        if (seconds)
            *seconds = conversion ? double(std::max<qint64>(0, conversion->remainingMilliseconds)) / 1000.0 : 0.0;
        return success;
    }

private:
    // The volume's status; otherwise the result code that says why there is none.
    int statusOf(const Platform::DiskReference& disk, Platform::DiskEncryptionHandle::Status* status) const
    {
        if (!isDataDisk(disk))
            return noSuchDisk;
        QString error;
        const auto read = m_service->encryption->readStatus(&error);
        if (!read)
            return stateUnavailable;
        *status = *read;
        return success;
    }

    // Whether the UUID is that of a user who holds a secure token (a crypto user of the volume).
    bool holdsToken(const QString& uuid) const
    {
        // An empty UUID must not reach the search, where it would match an account whose record
        // has no UUID.
        if (uuid.isEmpty())
            return false;
        QString error;
        const auto accounts = m_service->directory->accounts(&error);
        // A list of accounts that can't be read counts as no token, so the start is refused.
        return accounts && std::any_of(accounts->begin(), accounts->end(), [&](const auto& account) {
                   return account.record.uuid == uuid && account.facts.secureToken;
               });
    }

    // Shared last part of both starts; the callers have already checked the credentials.
    int start(const Platform::DiskReference& disk, Encryption::ConversionKind kind)
    {
        Platform::DiskEncryptionHandle::Status status;
        if (const int result = statusOf(disk, &status))
            return result;
        const bool encrypt = kind == Encryption::ConversionKind::encrypt;
        // The enabled flag flips when a conversion starts, not when it ends. A second encrypt
        // during encryption therefore gets alreadyEncrypted, while a decrypt is accepted and
        // replaces the running conversion.
        if (status.enabled == encrypt)
            return encrypt ? alreadyEncrypted : notEncrypted;
        bool failNow = false;
        // Reads and removes the order in one update, so it fails a single start. An order for the
        // other kind stays in place, and a start refused earlier, for its credentials or the
        // current state, does not use it up.
        m_service->state.updateOrWarn([&](QVariantMap& values) {
            failNow = StoredValue::text(values.value(kFailNextKey), QString(), m_service->state.path(), kFailNextKey)
                == (encrypt ? QLatin1String("encrypt") : QLatin1String("decrypt"));
            if (failNow)
                values.remove(kFailNextKey);
            return failNow;
        });
        if (failNow)
            return conversionFailed;
        QString error;
        if (!m_service->encryption->startConversion(kind, Encryption::kDefaultConversionSeconds, &error))
            return stateUnavailable;
        // Recorded only once the conversion has started, so a failed start leaves the earlier
        // total alone. 120 seconds are stored as 120000.
        m_service->state.updateOrWarn([](QVariantMap& values) {
            values.insert(kTotalKey, Encryption::kDefaultConversionSeconds * 1000);
            return true;
        });
        return success;
    }

    Shared m_service;
};

class SimulatedDiskManagementManager final : public Platform::DiskManagementManager {
public:
    // The parameter is copied, not moved, into the first member because the second initializer
    // still reads the machine through it.
    explicit SimulatedDiskManagementManager(Shared volume) : m_service(volume), m_facts(volume->machine) {}

    // Matches the two paths exactly: a folder below them or an added trailing slash gives
    // noSuchDisk. The reference keeps the path that was asked for.
    std::optional<Platform::DiskReference> diskForPath(const QString& path, int* result) override
    {
        if (path != QLatin1String("/") && path != QLatin1String("/Dovra/Data")) {
            if (result)
                *result = Volume::noSuchDisk;
            return std::nullopt;
        }
        if (result)
            *result = Volume::success;
        return Platform::DiskReference{SimulatedDiskManagement::kDataDisk, path};
    }

    // False has two meanings that only the result separates: with success the file system is
    // another one, with stateUnavailable its type could not be read.
    bool isZVFS(const Platform::DiskReference& disk, int* result) override
    {
        if (!isDataDisk(disk)) {
            if (result)
                *result = Volume::noSuchDisk;
            return false;
        }
        QString error;
        const std::optional<QString> type = m_facts.typeName(disk.mountPoint, &error);
        if (result)
            *result = type ? int(Volume::success) : int(Volume::stateUnavailable);
        // An empty optional never equals a value, so an unread type gives false.
        return type == QLatin1String("zvfs");
    }

    std::shared_ptr<Platform::DiskManagementVolume> makeVolume() override
    {
        return std::make_shared<SimulatedDiskManagementVolume>(m_service);
    }

    // Codes outside the table, such as conversionFailed and stateUnavailable, have no text;
    // callers must handle an empty answer.
    std::optional<QString> messageForResult(int result) const override
    {
        static const QHash<int, QString> messages{
            {Volume::noSuchDisk, QStringLiteral("The disk could not be found.")},
            {Volume::credentialsRefused, QStringLiteral("The user cannot unlock this disk with that password.")},
            {Volume::alreadyEncrypted, QStringLiteral("The disk is already encrypted.")},
            {Volume::notEncrypted, QStringLiteral("The disk is not encrypted.")},
        };
        const auto found = messages.constFind(result);
        if (found == messages.constEnd())
            return std::nullopt;
        return *found;
    }

private:
    Shared m_service;
    SimulatedFileSystemFacts m_facts;
};

} // namespace

// Inside this class's scope, Volume is its own nested record, not the platform interface that the
// alias above names. Shared ownership lets managers and volumes outlive this object.
SimulatedDiskManagement::SimulatedDiskManagement(const Machine& machine,
                                                 std::shared_ptr<SimulatedDiskEncryptionService> encryption,
                                                 std::shared_ptr<SimulatedDirectoryService> directory)
    : m_volume(std::make_shared<const Volume>(Volume{machine, std::move(encryption), std::move(directory),
                                                     StateFile(machine.path(QStringLiteral("diskmanagement.plist")))}))
{
}

// The order goes into the state file, so it reaches volumes that already exist. There is one slot:
// a second call before a matching start replaces the first.
bool SimulatedDiskManagement::failNextStart(bool encrypting, QString* error)
{
    return succeeded(m_volume->state.update([encrypting](QVariantMap& values) {
        values.insert(kFailNextKey, encrypting ? QStringLiteral("encrypt") : QStringLiteral("decrypt"));
        return true;
    }),
                     error);
}

std::shared_ptr<Platform::DiskManagementManager> SimulatedDiskManagement::makeManager()
{
    // Reads and clears the flag in one step, so one call returns null and the next makes a manager
    // again.
    if (std::exchange(m_failNextManager, false))
        return nullptr;
    return std::make_shared<SimulatedDiskManagementManager>(m_volume);
}

} // namespace Simulated
