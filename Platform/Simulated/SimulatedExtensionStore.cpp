/*
 * Keeps the extension records and the policy settings in one property list and converts between
 * its dictionaries and State. Reading is strict: the first bad entry rejects the whole file. A
 * change locks, reads, edits, serializes and writes back in that order, and stops at the first
 * step that fails. A second, separate lock serves the gate that holds updates, so reads and
 * changes go on while an update waits there. The change method does not look at the gate; a
 * service passes it beforehand.
 */
#include "SimulatedExtensionStore.h"

#include "MachineFile.h"
#include "Platform/PropertyList.h"

#include <QFile>
#include <QLoggingCategory>

namespace Simulated {

namespace {

Q_LOGGING_CATEGORY(lcExtensionStore, "dovra.simulation.extensions")

const QString kKernel = QStringLiteral("Kernel");
const QString kSystem = QStringLiteral("System");
const QString kPolicy = QStringLiteral("Policy");
const QString kDeveloperName = QStringLiteral("DeveloperName");
const QString kBundleIdentifiers = QStringLiteral("BundleIdentifiers");
const QString kApplicationPath = QStringLiteral("ApplicationPath");
const QString kApplicationName = QStringLiteral("ApplicationName");
const QString kAllowed = QStringLiteral("Allowed");
const QString kPendingUpgrade = QStringLiteral("PendingUpgrade");
const QString kRestartRequired = QStringLiteral("RestartRequired");
const QString kIdentifier = QStringLiteral("Identifier");
const QString kApplicationURL = QStringLiteral("ApplicationURL");
const QString kEnabled = QStringLiteral("Enabled");
const QString kRequiresSecurityDowngrade = QStringLiteral("RequiresSecurityDowngrade");
const QString kRequiresRebootForInstallation = QStringLiteral("RequiresRebootForInstallation");
const QString kRequiresAdministratorToApproveUpdates = QStringLiteral("RequiresAdministratorToApproveUpdates");
const QString kUpdatesRequireAuthentication = QStringLiteral("UpdatesRequireAuthentication");

// Reads the entries of one dictionary strictly: a value of the wrong type makes the whole file
// unreadable, so that nothing is ever written over what this store does not understand.
class Reader {
public:
    Reader(const QVariantMap& map, QString where) : m_map(map), m_where(std::move(where)) {}

    bool flag(const QString& key, bool fallback, bool* out)
    {
        const QVariant value = m_map.value(key);
        if (!value.isValid()) {
            *out = fallback;
            return true;
        }
        // QVariant would turn the number 1 or the text "true" into a Boolean, so the stored type
        // is tested first and both are refused.
        if (value.typeId() != QMetaType::Bool)
            return fail(key, QStringLiteral("a Boolean"));
        *out = value.toBool();
        return true;
    }
    bool text(const QString& key, bool required, QString* out)
    {
        const QVariant value = m_map.value(key);
        if (!value.isValid() && !required)
            return true;
        // A required key that is absent ends here too: its invalid value is not of the text type,
        // so it gives the same message as a value of the wrong type.
        if (value.typeId() != QMetaType::QString || !SimulatedExtensionStore::isValidText(value.toString()))
            return fail(key, QStringLiteral("a text without control characters"));
        *out = value.toString();
        return true;
    }
    bool optionalText(const QString& key, std::optional<QString>* out)
    {
        // Presence of the key decides, not the content: a stored empty text becomes a set optional
        // holding "", while a missing key leaves the optional unset.
        if (!m_map.contains(key))
            return true;
        QString value;
        if (!text(key, true, &value))
            return false;
        *out = value;
        return true;
    }
    bool texts(const QString& key, QStringList* out)
    {
        const QVariant value = m_map.value(key);
        if (!value.isValid())
            return true;
        if (value.typeId() != QMetaType::QVariantList)
            return fail(key, QStringLiteral("an array"));
        for (const QVariant& entry : value.toList()) {
            // Entries before a bad one are already in *out when this fails; the record readers
            // drop the whole item then, so the partial list goes no further.
            if (entry.typeId() != QMetaType::QString || !SimulatedExtensionStore::isValidText(entry.toString()))
                return fail(key, QStringLiteral("an array of texts without control characters"));
            out->append(entry.toString());
        }
        return true;
    }
    const QString& error() const { return m_error; }

private:
    bool fail(const QString& key, const QString& expected)
    {
        // With the place "kernel record 2" and the key Allowed this reads "kernel record 2:
        // Allowed is not a Boolean".
        m_error = QStringLiteral("%1: %2 is not %3").arg(m_where, key, expected);
        return false;
    }

    // Held by reference, so the dictionary must outlive the reader; pass a named local, not a
    // temporary.
    const QVariantMap& m_map;
    QString m_where;
    QString m_error;
};

std::optional<Platform::KernelExtensionPolicyItem> kernelRecord(const QVariant& entry, int index, QString* error)
{
    // Messages count from 1, so index 0 is "kernel record 1".
    const QString where = QStringLiteral("kernel record %1").arg(index + 1);
    if (entry.typeId() != QMetaType::QVariantMap) {
        *error = where + QStringLiteral(" is not a dictionary");
        return std::nullopt;
    }
    const QVariantMap map = entry.toMap();
    Reader read(map, where);
    Platform::KernelExtensionPolicyItem item;
    // The chain stops at the first entry that fails, so read.error() speaks of that one. Of these
    // entries only the developer name must be present; the others fall back to an empty list, no
    // value or false.
    if (!read.text(kDeveloperName, true, &item.developerName) || !read.texts(kBundleIdentifiers, &item.bundleIdentifiers)
        || !read.optionalText(kApplicationPath, &item.applicationPath)
        || !read.optionalText(kApplicationName, &item.applicationName) || !read.flag(kAllowed, false, &item.allowed)
        || !read.flag(kPendingUpgrade, false, &item.pendingUpgrade)
        || !read.flag(kRestartRequired, false, &item.restartRequired)) {
        *error = read.error();
        return std::nullopt;
    }
    // The text check accepts an empty string, so a name that is present but empty has to be caught
    // here.
    if (item.developerName.isEmpty()) {
        *error = where + QStringLiteral(" has no developer name");
        return std::nullopt;
    }
    return item;
}

std::optional<Platform::SystemExtensionPolicyItem> systemRecord(const QVariant& entry, int index, QString* error)
{
    const QString where = QStringLiteral("system record %1").arg(index + 1);
    if (entry.typeId() != QMetaType::QVariantMap) {
        *error = where + QStringLiteral(" is not a dictionary");
        return std::nullopt;
    }
    const QVariantMap map = entry.toMap();
    Reader read(map, where);
    Platform::SystemExtensionPolicyItem item;
    std::optional<QString> url;
    // Three texts are required here, but only the identifier is also tested for being empty, since
    // approvals are matched by it.
    if (!read.text(kIdentifier, true, &item.identifier) || !read.text(kApplicationName, true, &item.applicationName)
        || !read.text(kDeveloperName, true, &item.developerName) || !read.optionalText(kApplicationURL, &url)
        || !read.flag(kEnabled, false, &item.enabled) || !read.flag(kRestartRequired, false, &item.restartRequired)) {
        *error = read.error();
        return std::nullopt;
    }
    if (item.identifier.isEmpty()) {
        *error = where + QStringLiteral(" has no identifier");
        return std::nullopt;
    }
    if (url) {
        // Strict mode refuses a malformed URL instead of repairing it. An empty text fails as
        // well, because QUrl counts an empty URL as not valid.
        const QUrl parsed(*url, QUrl::StrictMode);
        if (!parsed.isValid()) {
            *error = where + QStringLiteral(": ApplicationURL is not a URL");
            return std::nullopt;
        }
        item.containingApplicationURL = parsed;
    }
    return item;
}

std::optional<SimulatedExtensionStore::State> parse(const QVariant& root, QString* error)
{
    if (root.typeId() != QMetaType::QVariantMap) {
        *error = QStringLiteral("the file is not a dictionary");
        return std::nullopt;
    }
    const QVariantMap map = root.toMap();
    SimulatedExtensionStore::State state;
    // A missing array counts as empty, whereas one of the wrong type is refused below. An empty
    // dictionary thus parses to no records and the default settings.
    const QVariant kernel = map.value(kKernel, QVariantList{});
    const QVariant system = map.value(kSystem, QVariantList{});
    if (kernel.typeId() != QMetaType::QVariantList || system.typeId() != QMetaType::QVariantList) {
        *error = QStringLiteral("Kernel and System must be arrays");
        return std::nullopt;
    }
    const QVariantList kernelEntries = kernel.toList();
    for (int i = 0; i < kernelEntries.size(); ++i) {
        auto item = kernelRecord(kernelEntries.at(i), i, error);
        if (!item)
            return std::nullopt;
        state.kernel.append(std::move(*item));
    }
    const QVariantList systemEntries = system.toList();
    for (int i = 0; i < systemEntries.size(); ++i) {
        auto item = systemRecord(systemEntries.at(i), i, error);
        if (!item)
            return std::nullopt;
        state.system.append(std::move(*item));
    }
    const QVariant policy = map.value(kPolicy, QVariantMap{});
    if (policy.typeId() != QMetaType::QVariantMap) {
        *error = QStringLiteral("Policy must be a dictionary");
        return std::nullopt;
    }
    const QVariantMap policyMap = policy.toMap();
    Reader read(policyMap, QStringLiteral("policy"));
    auto& p = state.policy;
    // Each field's own default is passed as the fallback, so an absent key keeps what
    // PolicySettings starts with: true for the administrator's approval, false for the other
    // three.
    if (!read.flag(kRequiresSecurityDowngrade, p.requiresSecurityDowngrade, &p.requiresSecurityDowngrade)
        || !read.flag(kRequiresRebootForInstallation, p.requiresRebootForInstallation, &p.requiresRebootForInstallation)
        || !read.flag(kRequiresAdministratorToApproveUpdates, p.requiresAdministratorToApproveUpdates,
                      &p.requiresAdministratorToApproveUpdates)
        || !read.flag(kUpdatesRequireAuthentication, p.updatesRequireAuthentication, &p.updatesRequireAuthentication)) {
        *error = read.error();
        return std::nullopt;
    }
    return state;
}

// A change rewrites the whole file from what this returns, so a new field has to be added here as
// well as to the reading code, or the next change loses it.
QVariantMap serialize(const SimulatedExtensionStore::State& state)
{
    QVariantList kernel;
    for (const auto& item : state.kernel) {
        QVariantMap entry{{kDeveloperName, item.developerName},
                          {kBundleIdentifiers, QVariant(item.bundleIdentifiers)},
                          {kAllowed, item.allowed},
                          {kPendingUpgrade, item.pendingUpgrade},
                          {kRestartRequired, item.restartRequired}};
        // An unset optional writes no key, which optionalText reads back as unset; an empty text
        // would come back as a value.
        if (item.applicationPath)
            entry.insert(kApplicationPath, *item.applicationPath);
        if (item.applicationName)
            entry.insert(kApplicationName, *item.applicationName);
        kernel.append(entry);
    }
    QVariantList system;
    for (const auto& item : state.system) {
        QVariantMap entry{{kIdentifier, item.identifier},
                          {kApplicationName, item.applicationName},
                          {kDeveloperName, item.developerName},
                          {kEnabled, item.enabled},
                          {kRestartRequired, item.restartRequired}};
        if (item.containingApplicationURL)
            entry.insert(kApplicationURL, item.containingApplicationURL->toString());
        system.append(entry);
    }
    const auto& p = state.policy;
    return {{kKernel, kernel},
            {kSystem, system},
            {kPolicy, QVariantMap{{kRequiresSecurityDowngrade, p.requiresSecurityDowngrade},
                                  {kRequiresRebootForInstallation, p.requiresRebootForInstallation},
                                  {kRequiresAdministratorToApproveUpdates, p.requiresAdministratorToApproveUpdates},
                                  {kUpdatesRequireAuthentication, p.updatesRequireAuthentication}}}};
}

// The identifiers are compared as lists, so their order counts: {a, b} does not match {b, a}. The
// application name and the flags take no part, so a caller may send a record whose flags differ
// from the stored ones.
bool sameKernelRecord(const Platform::KernelExtensionPolicyItem& a, const Platform::KernelExtensionPolicyItem& b)
{
    return a.developerName == b.developerName && a.bundleIdentifiers == b.bundleIdentifiers
           && a.applicationPath == b.applicationPath;
}

} // namespace

SimulatedExtensionStore::~SimulatedExtensionStore()
{
    releaseUpdates();
}

bool SimulatedExtensionStore::isValidText(const QString& text)
{
    // Newline, tab and NUL belong to the refused category. An empty text passes, as it has no
    // character to object to.
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

std::optional<SimulatedExtensionStore::State> SimulatedExtensionStore::read(QString* error) const
{
    QMutexLocker lock(&m_mutex);
    return readLocked(error);
}

// The caller must hold m_mutex. The change method calls this instead of read() because the mutex
// is not recursive and locking it twice on one thread would deadlock.
std::optional<SimulatedExtensionStore::State> SimulatedExtensionStore::readLocked(QString* error) const
{
    const QString path = file();
    QByteArray bytes;
    QString reason;
    std::optional<State> state;
    switch (MachineFile::read(path, Platform::SafeFile::kMaxStateFileBytes, &bytes, &reason)) {
    case Platform::SafeFile::Found::Missing:
        // Returns at once, so a missing file does not reach the error report below.
        return State{};
    case Platform::SafeFile::Found::Refused:
        break;
    case Platform::SafeFile::Found::File: {
        const QVariant root = Platform::PropertyList::fromData(bytes, &reason);
        if (root.isValid())
            state = parse(root, &reason);
        // Covers both a file that is no property list and one that parse rejects; either reason
        // gets the path put in front.
        if (!state)
            reason = QStringLiteral("cannot read %1: %2").arg(path, reason);
        break;
    }
    }
    if (!state) {
        if (error)
            *error = reason;
        else
            qCWarning(lcExtensionStore).noquote() << reason;
    }
    return state;
}

bool SimulatedExtensionStore::change(const std::function<bool(State&, QString*)>& edit, QString* error)
{
    QMutexLocker lock(&m_mutex);
    QString reason;
    // Held until the method returns, so no other holder of this lock can write between the read
    // and the write below.
    FileLock fileLock(file());
    std::optional<QString> failure = fileLock.acquire();
    // Without the lock nothing is read; the state stays empty and the next step stops at its first
    // test.
    std::optional<State> state = failure ? std::nullopt : readLocked(&reason);
    // The order matters: the edit sees only a state that was read, and the write happens only
    // after the edit has agreed.
    const bool ok = state && edit(*state, &reason)
                    && MachineFile::write(file(), Platform::PropertyList::toXml(serialize(*state)), &reason);
    // A failed lock takes precedence, since reason is still empty in that case.
    if (!ok && error)
        *error = failure.value_or(reason);
    return ok;
}

void SimulatedExtensionStore::applyApprovals(State& state, const QList<Platform::ExtensionApprovalRecord>& records)
{
    const auto allow = [&state](bool& stored, bool value, bool restartRequired) {
        // Only the step from not allowed to allowed asks for a restart, so the old value must be
        // compared before it is overwritten. With stored false, value true and restartRequired
        // true the policy flag is set; sending the same record again does not set it anew, and
        // withdrawing the approval does not clear it.
        if (value && !stored && restartRequired)
            state.policy.requiresRebootForInstallation = true;
        stored = value;
    };
    for (const auto& record : records) {
        if (const auto* kernel = std::get_if<Platform::KernelExtensionPolicyItem>(&record)) {
            // The loop runs on after a match, so duplicates of a record all get the same flag.
            // Whether a restart is needed comes from the stored record, not from the one sent.
            for (auto& stored : state.kernel) {
                if (sameKernelRecord(stored, *kernel))
                    allow(stored.allowed, kernel->allowed, stored.restartRequired);
            }
        } else if (const auto* system = std::get_if<Platform::SystemExtensionPolicyItem>(&record)) {
            for (auto& stored : state.system) {
                if (stored.identifier == system->identifier)
                    allow(stored.enabled, system->enabled, stored.restartRequired);
            }
        }
    }
}

void SimulatedExtensionStore::holdUpdates()
{
    QMutexLocker lock(&m_gateMutex);
    m_held = true;
}

void SimulatedExtensionStore::releaseUpdates()
{
    QMutexLocker lock(&m_gateMutex);
    m_held = false;
    // Wakes every waiting update, not just one. The flag is cleared first, under the same lock, so
    // a woken update finds the gate open.
    m_released.wakeAll();
}

int SimulatedExtensionStore::waitingUpdates() const
{
    QMutexLocker lock(&m_gateMutex);
    return m_waiting;
}

void SimulatedExtensionStore::waitWhileHeld()
{
    QMutexLocker lock(&m_gateMutex);
    // An update that finds the gate open is counted too, but it keeps the mutex until it is
    // subtracted again, so waitingUpdates() sees only those that really sleep.
    ++m_waiting;
    // A loop, since a wait may end without a release, and the gate may be held again before this
    // thread gets the mutex back. The wait gives up the mutex while sleeping, which lets
    // releaseUpdates() and waitingUpdates() in.
    while (m_held)
        m_released.wait(&m_gateMutex);
    --m_waiting;
}

} // namespace Simulated
