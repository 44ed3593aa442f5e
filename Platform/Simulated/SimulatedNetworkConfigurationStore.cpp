/*
 * Keeps network configurations as a JSON list in one file of the machine and tells registered
 * handlers when that list changes. Loads and saves run on a thread pool, the caller's or the
 * global one, and answer through a handler. A save is checked first, then merged into the list by
 * a read, change and write under a thread lock and a file lock. After the write a notification is
 * posted; the store observes that same notification, so its own saves reach its change handlers by
 * the same way as changes made elsewhere.
 */
#include "SimulatedNetworkConfigurationStore.h"

#include "JsonStateFile.h"
#include "MachineFile.h"
#include "SimulatedNotificationCenter.h"
#include "StateFile.h"

#include "Platform/SafeText.h"

#include <QJsonArray>
#include <QThreadPool>

namespace Simulated {

using Platform::NetworkConfiguration;
using Platform::NetworkPathController;
using Platform::NetworkPathRule;

const QString SimulatedNetworkConfigurationStore::kChangedNotification =
    QStringLiteral("com.orvane.networkextension.configurations.changed");

namespace {

const QString kConfigurations = QStringLiteral("configurations");
const QString kName = QStringLiteral("name");
const QString kPathController = QStringLiteral("pathController");
const QString kPathRules = QStringLiteral("pathRules");
const QString kSigningIdentifier = QStringLiteral("signingIdentifier");
const QString kPath = QStringLiteral("path");
const QString kMulticastPreferenceSet = QStringLiteral("multicastPreferenceSet");
const QString kDenyMulticast = QStringLiteral("denyMulticast");

Platform::Error storeError(Platform::NetworkConfigurationStore::ErrorCode code, const QString& message)
{
    return {QString::fromLatin1(Platform::NetworkConfigurationStore::errorDomain), code, message};
}

// A text field: absent, or a text without control characters (an empty one counts as absent).
// False when the field is there in another form.
bool readText(const QJsonObject& object, const QString& key, std::optional<QString>* out)
{
    const QJsonValue value = object.value(key);
    // Absent and null both leave *out as it was, so the caller's default stands.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString() || JsonStateFile::containsControlCharacters(value.toString()))
        return false;
    // An empty text is accepted but not stored, so "" and a missing key read back alike.
    if (!value.toString().isEmpty())
        *out = value.toString();
    return true;
}

// A missing flag keeps the value already in *out. Unlike a text field, a null flag is refused,
// since null is not a bool.
bool readFlag(const QJsonObject& object, const QString& key, bool* out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return true;
    if (!value.isBool())
        return false;
    *out = value.toBool();
    return true;
}

// A rule's path is kept relative to the machine where it lies in it (Machine::storedPath).
std::optional<NetworkPathRule> ruleOf(const QJsonValue& value, const Machine& machine)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    NetworkPathRule rule;
    if (!readText(object, kSigningIdentifier, &rule.signingIdentifier) || !readText(object, kPath, &rule.path)
        || !readFlag(object, kMulticastPreferenceSet, &rule.multicastPreferenceSet)
        || !readFlag(object, kDenyMulticast, &rule.denyMulticast))
        return std::nullopt;
    // Turned back only after all fields were accepted; jsonOf does the reverse with storedPath, so
    // the two must stay paired.
    if (rule.path)
        rule.path = machine.resolvedPath(*rule.path);
    return rule;
}

// None means the entry cannot be understood as a configuration: it is no object, its name is
// malformed, or its controller or rule list has the wrong type. A missing name is accepted here,
// though isStorable refuses to save one.
std::optional<NetworkConfiguration> configurationOf(const QJsonValue& value, const Machine& machine)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    NetworkConfiguration configuration;
    if (!readText(object, kName, &configuration.name))
        return std::nullopt;
    const QJsonValue controller = object.value(kPathController);
    if (controller.isUndefined() || controller.isNull())
        return configuration;
    if (!controller.isObject())
        return std::nullopt;
    NetworkPathController pathController;
    const QJsonValue rules = controller.toObject().value(kPathRules);
    // Without a list pathRules stays unset, which differs from an empty list. No controller, a
    // controller without rules and a controller with [] are three states, and jsonOf writes each
    // back as it was.
    if (!rules.isUndefined() && !rules.isNull()) {
        if (!rules.isArray())
            return std::nullopt;
        QList<NetworkPathRule> list;
        for (const QJsonValue& entry : rules.toArray()) {
            // An entry that is not a valid rule is left out on its own and does not refuse the
            // configuration.
            if (std::optional<NetworkPathRule> rule = ruleOf(entry, machine))
                list.append(*rule);
        }
        pathController.pathRules = list;
    }
    configuration.pathController = pathController;
    return configuration;
}

// The counterpart of configurationOf. Each update writes all readable configurations through this
// pair, so a field added to one must be added to the other or it is lost at the next save.
QJsonObject jsonOf(const NetworkConfiguration& configuration, const Machine& machine)
{
    QJsonObject object;
    if (configuration.name)
        object.insert(kName, *configuration.name);
    if (configuration.pathController) {
        QJsonObject controller;
        if (const auto& rules = configuration.pathController->pathRules) {
            QJsonArray list;
            for (const NetworkPathRule& rule : *rules) {
                QJsonObject entry;
                if (rule.signingIdentifier)
                    entry.insert(kSigningIdentifier, *rule.signingIdentifier);
                if (rule.path)
                    entry.insert(kPath, machine.storedPath(*rule.path));
                // Both flags are written even when false, while unset texts leave no key.
                entry.insert(kMulticastPreferenceSet, rule.multicastPreferenceSet);
                entry.insert(kDenyMulticast, rule.denyMulticast);
                list.append(entry);
            }
            controller.insert(kPathRules, list);
        }
        object.insert(kPathController, controller);
    }
    return object;
}

// The stored entries, or none with the reason.
std::optional<QJsonArray> readEntries(const QString& path, QString* error)
{
    const std::optional<QJsonObject> object = JsonStateFile::read(path, error);
    if (!object)
        return std::nullopt;
    const QJsonValue entries = object->value(kConfigurations);
    // A missing key is an empty list, but any other type, null included, is an error. That stops
    // update before it writes over a file it does not understand.
    if (entries.isUndefined())
        return QJsonArray();
    if (!entries.isArray()) {
        *error = QStringLiteral("%1: %2 is not a list").arg(path, kConfigurations);
        return std::nullopt;
    }
    return entries.toArray();
}

} // namespace

SimulatedNetworkConfigurationStore::SimulatedNetworkConfigurationStore(
    const Machine& machine, std::shared_ptr<SimulatedNotificationCenter> systemCenter)
    : m_machine(machine)
    , m_path(machine.path(QStringLiteral("networkconfigurations.json")))
    , m_systemCenter(std::move(systemCenter))
    , m_context(std::make_unique<QObject>())
{
    // A change from any process, this one included.
    m_systemCenter->addObserver(kChangedNotification, m_context.get(), [this](const QString&, const QVariantMap&) {
        changed();
    });
}

SimulatedNetworkConfigurationStore::~SimulatedNetworkConfigurationStore() = default;

void SimulatedNetworkConfigurationStore::changed()
{
    // Handlers are only queued under the lock and run later on a pool thread, so a handler may
    // itself call addChangeHandler without a deadlock.
    QMutexLocker lock(&m_handlersMutex);
    for (const Registration& registration : m_handlers)
        (registration.queue ? registration.queue : QThreadPool::globalInstance())->start(registration.handler);
}

void SimulatedNetworkConfigurationStore::addChangeHandler(QThreadPool* queue, ChangeHandler handler)
{
    QMutexLocker lock(&m_handlersMutex);
    m_handlers.push_back({queue, std::move(handler)});
}

// Takes neither of the locks that update takes. Entries that configurationOf refuses are left out
// of the answer without an error; none is returned only when the list as a whole cannot be read.
std::optional<QList<NetworkConfiguration>> SimulatedNetworkConfigurationStore::read(QString* error) const
{
    const std::optional<QJsonArray> entries = readEntries(m_path, error);
    if (!entries)
        return std::nullopt;
    QList<NetworkConfiguration> configurations;
    for (const QJsonValue& entry : *entries) {
        if (std::optional<NetworkConfiguration> configuration = configurationOf(entry, m_machine))
            configurations.append(*configuration);
    }
    return configurations;
}

// The handler is called once, on the pool's thread, with either a list and no error or an error
// and no list. The task uses this store, which must still exist when the task runs.
void SimulatedNetworkConfigurationStore::loadAllConfigurations(QThreadPool* queue, LoadHandler handler)
{
    (queue ? queue : QThreadPool::globalInstance())->start([this, handler = std::move(handler)] {
        // The exchange reads and clears the flag in one step, so of several loads running at once
        // just one fails.
        if (m_failNextLoad.exchange(false)) {
            handler(std::nullopt, storeError(unreadable, QStringLiteral("the configurations cannot be loaded now")));
            return;
        }
        QString error;
        std::optional<QList<NetworkConfiguration>> configurations = read(&error);
        if (!configurations) {
            handler(std::nullopt, storeError(unreadable, error));
            return;
        }
        handler(std::move(configurations), std::nullopt);
    });
}

// The configuration is captured by value because the caller's reference may be gone when the task
// runs.
void SimulatedNetworkConfigurationStore::saveConfiguration(const NetworkConfiguration& configuration,
                                                           QThreadPool* queue, SaveHandler handler)
{
    (queue ? queue : QThreadPool::globalInstance())->start([this, configuration, handler = std::move(handler)] {
        handler(store(configuration));
    });
}

// Runs on the calling thread. A configuration that may not be stored gives invalid; any failure in
// update, even one in reading the file, gives unwritable.
std::optional<Platform::Error> SimulatedNetworkConfigurationStore::store(const NetworkConfiguration& configuration)
{
    // Tested before the configuration is checked, so even an invalid one uses up the requested
    // failure.
    if (m_failNextSave.exchange(false))
        return storeError(unwritable, QStringLiteral("the configuration cannot be saved now"));
    QString error;
    if (!isStorable(configuration, &error))
        return storeError(invalid, error);
    const bool stored = update(
        [&configuration](QList<NetworkConfiguration>& configurations, QString*) {
            // The name is the key. With A and B stored, saving B replaces it in its place, and
            // saving C gives A, B, C. isStorable has made sure of a name, so an entry without one
            // is never matched.
            for (NetworkConfiguration& stored : configurations) {
                if (stored.name == configuration.name) {
                    stored = configuration;
                    return true;
                }
            }
            configurations.append(configuration);
            return true;
        },
        &error);
    if (!stored)
        return storeError(unwritable, error);
    return std::nullopt;
}

// Checks the texts before they reach the file, because readText refuses control characters when
// reading and a bad name would make the whole entry unreadable. The first failure ends the check
// and leaves its reason in *error.
bool SimulatedNetworkConfigurationStore::isStorable(const NetworkConfiguration& configuration, QString* error)
{
    if (!configuration.name) {
        *error = QStringLiteral("a configuration needs a name");
        return false;
    }
    if (!Platform::SafeText::isValidIdentifier(*configuration.name, u"configuration name", error))
        return false;
    if (!configuration.pathController || !configuration.pathController->pathRules)
        return true;
    for (const NetworkPathRule& rule : *configuration.pathController->pathRules) {
        if (rule.signingIdentifier
            && !Platform::SafeText::isValidIdentifier(*rule.signingIdentifier, u"signing identifier", error))
            return false;
        if (rule.path && !Platform::SafeText::isValidIdentifier(*rule.path, u"path", error))
            return false;
    }
    return true;
}

// Returns true once the file is written, even if the notification then fails. The callback edits
// the list in place; when it returns false nothing is written or posted, and the reason is
// whatever it put in *error. The error pointer must not be null.
bool SimulatedNetworkConfigurationStore::update(
    const std::function<bool(QList<NetworkConfiguration>&, QString*)>& change, QString* error, QString* unannounced)
{
    {
        // The mutex orders the threads using this store, the file lock other holders of the same
        // file. Both must span the read and the write, or two savers could start from the same
        // list and the later would drop the earlier one's change.
        QMutexLocker lock(&m_writeMutex);
        FileLock fileLock(m_path);
        if (const std::optional<QString> failure = fileLock.acquire()) {
            *error = *failure;
            return false;
        }
        const std::optional<QJsonArray> entries = readEntries(m_path, error);
        if (!entries)
            return false;
        QList<NetworkConfiguration> configurations;
        QJsonArray skipped;
        for (const QJsonValue& entry : *entries) {
            // Entries that cannot be understood are set aside as raw JSON, so a save does not
            // delete them.
            if (std::optional<NetworkConfiguration> configuration = configurationOf(entry, m_machine))
                configurations.append(*configuration);
            else
                skipped.append(entry);
        }
        if (!change(configurations, error))
            return false;
        QJsonArray written;
        for (const NetworkConfiguration& configuration : std::as_const(configurations))
            written.append(jsonOf(configuration, m_machine));
        // They go back unchanged but behind the readable ones: a file holding A, X, B with X
        // unreadable becomes A, B, X.
        for (const QJsonValue& entry : std::as_const(skipped))
            written.append(entry);
        if (!JsonStateFile::write(m_path, QJsonObject{{kConfigurations, written}}, error))
            return false;
    }
    QString reason;
    // Posted after the block above has ended and its locks are released, so an observer that saves
    // in response does not meet a lock still held here. A failed post cannot undo the write, so it
    // is reported apart from *error.
    if (!m_systemCenter->post(kChangedNotification, {}, 0, &reason)) {
        // Said once: to the caller that takes it, else on the log.
        if (unannounced)
            *unannounced = reason;
        else
            qCWarning(lcMachineState).noquote() << QStringLiteral("the network configurations changed unannounced: %1").arg(reason);
    }
    return true;
}

} // namespace Simulated
