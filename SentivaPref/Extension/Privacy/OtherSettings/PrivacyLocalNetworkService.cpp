#include "PrivacyLocalNetworkService.h"

#include "PaneEngine.h"
#include "Privacy/Framework/Rows/ApplicationItem.h"
#include "Support/FSUtil.h"
#include "Support/GuiThread.h"
#include "Support/LocalizedFormat.h"
#include "Support/Logging.h"
#include "Support/PendingLoads.h"

#include "Platform/DirectoryService.h"
#include "Platform/NetworkConfigurationStore.h"
#include "Platform/Platform.h"
#include "Platform/ProcessInfo.h"
#include "Platform/SafeText.h"
#include "Platform/Workspace.h"

#include <QPointer>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

using Platform::NetworkConfiguration;
using Platform::NetworkPathRule;

namespace {
//% "Local Network"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("LOCAL_NETWORK");
//% "The apps switched on below may look for devices on your local network and exchange data with them."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("LOCAL_NETWORK_SUMMARY");
//% "No app has asked to reach devices on your local network yet."
[[maybe_unused]] const char* const kEmptyKey = QT_TRID_NOOP("LOCAL_NETWORK_EMPTY_APP_LIST");
//: Descriptive Text, number of apps with access.
//% "%@"
[[maybe_unused]] const char* const kCountKey = QT_TRID_NOOP("%@");

// The UUID of the user this process runs as; none when the platform cannot say.
std::optional<QString> currentUserUUID()
{
    const std::optional<unsigned> userID = Platform::processInfo().realUserID();
    if (!userID)
        return std::nullopt;
    const std::optional<Platform::UserRecord> user = Platform::directory().user(*userID, /*searchParentNodes*/ false);
    if (!user || user->uuid.isEmpty())
        return std::nullopt;
    return user->uuid;
}

QString identifierOf(const NetworkPathRule& rule)
{
    return rule.signingIdentifier.value_or(QString());
}

} // namespace

const QString PrivacyLocalNetworkService::kConfigurationName = QStringLiteral("com.orvane.preferences.networkprivacy");

// The configuration work: every load handler, switch and save handler runs on `queue`, the only
// place that touches `configuration`. Jobs on the queue use the worker directly (it outlives them:
// the queue is destroyed first and waits for them); the store's change handler holds it weakly.
struct PrivacyLocalNetworkService::Worker {
    QPointer<PrivacyLocalNetworkService> service;  // read on the GUI thread only
    std::optional<NetworkConfiguration> configuration;
    quint64 generation = 0;  // counts the loads that chose a configuration (or none)
    QThreadPool queue;       // last: destroyed first

    void load(PendingLoads::Token loading);
    void loaded(const std::optional<QList<NetworkConfiguration>>& configurations,
                const std::optional<Platform::Error>& error, PendingLoads::Token loading);
    // The user's configuration among those loaded.
    static std::optional<NetworkConfiguration> chooseConfiguration(const QList<NetworkConfiguration>& configurations);
    static QList<AppRow> rowsOf(const QList<NetworkPathRule>& rules, qint32* count);
    // Whether the change was stored.
    void toggle(const AppRow& row, bool allowed, std::function<void(bool stored)> done);
};

void PrivacyLocalNetworkService::Worker::load(PendingLoads::Token loading)
{
    Platform::networkConfigurations().loadAllConfigurations(
        &queue, [this, loading](std::optional<QList<NetworkConfiguration>> configurations,
                                std::optional<Platform::Error> error) { loaded(configurations, error, loading); });
}

std::optional<NetworkConfiguration> PrivacyLocalNetworkService::Worker::chooseConfiguration(
    const QList<NetworkConfiguration>& configurations)
{
    std::optional<std::optional<QString>> uuid;  // looked up once, for the first candidate that needs it
    for (const NetworkConfiguration& configuration : configurations) {
        if (!configuration.name)
            continue;
        const QString& name = *configuration.name;
        if (name == kConfigurationName)
            return configuration;
        if (!name.startsWith(kConfigurationName))
            continue;
        if (!uuid)
            uuid = currentUserUUID();
        if (*uuid && name.endsWith(**uuid))
            return configuration;
    }
    return std::nullopt;
}

QList<PrivacyLocalNetworkService::AppRow> PrivacyLocalNetworkService::Worker::rowsOf(const QList<NetworkPathRule>& rules,
                                                                                     qint32* count)
{
    QSet<QString> identifiers;
    for (const NetworkPathRule& rule : rules) {
        if (rule.multicastPreferenceSet)
            identifiers.insert(identifierOf(rule));
    }
    const QHash<QString, QString> applications = Platform::workspace().applicationPaths(identifiers);
    QList<AppRow> rows;
    *count = 0;
    for (const NetworkPathRule& rule : rules) {
        if (!rule.multicastPreferenceSet)
            continue;
        // An allowed rule counts whether or not its app is found.
        if (!rule.denyMulticast)
            ++*count;
        const QString identifier = identifierOf(rule);
        QString path = applications.value(identifier);
        if (path.isEmpty())
            path = rule.path.value_or(QString());
        if (path.isEmpty()) {
            qCWarning(lcSharedLog).noquote() << "Skipping " + Platform::SafeText::escaped(identifier);
            continue;
        }
        rows.append({path, FSUtil::displayName(path), !rule.denyMulticast, identifier,
                     identifier.isEmpty() ? rule.path : std::nullopt});
    }
    return rows;
}

void PrivacyLocalNetworkService::Worker::loaded(const std::optional<QList<NetworkConfiguration>>& configurations,
                                                const std::optional<Platform::Error>& error, PendingLoads::Token loading)
{
    if (error) {
        qCCritical(lcSharedLog).noquote() << "Couldn't load network configurations: " + error->description();
        return;
    }
    configuration.reset();
    ++generation;
    if (!configurations)
        return;
    configuration = chooseConfiguration(*configurations);
    // Without the user's configuration, or a controller in it, the page keeps what it shows.
    if (!configuration || !configuration->pathController)
        return;
    qint32 count = 0;
    QList<AppRow> rows = rowsOf(configuration->pathController->pathRules.value_or(QList<NetworkPathRule>()), &count);
    Sentiva::runOnGuiThread([service = service, count, rows = std::move(rows), loading] {
        if (service)
            service->publish(count, rows);
    });
}

void PrivacyLocalNetworkService::Worker::toggle(const AppRow& row, bool allowed, std::function<void(bool)> done)
{
    const QString subject = row.signingIdentifier.isEmpty() ? row.rulePath.value_or(QString()) : row.signingIdentifier;
    if (!configuration || !configuration->pathController) {
        qCWarning(lcSharedLog).noquote() << "Local network access of " + Platform::SafeText::escaped(subject)
                                                + " was not changed: there is no configuration to change";
        done(false);
        return;
    }
    std::optional<QList<NetworkPathRule>>& ruleList = configuration->pathController->pathRules;
    if (!ruleList)
        ruleList.emplace();  // none counts as empty
    QList<NetworkPathRule>& rules = *ruleList;
    // A rule with a signing identifier is found by it; one without, by its own path.
    const auto matches = [&row](const NetworkPathRule& rule) {
        if (!row.signingIdentifier.isEmpty())
            return identifierOf(rule) == row.signingIdentifier;
        return identifierOf(rule).isEmpty() && row.rulePath && rule.path == row.rulePath;
    };
    qsizetype index = std::find_if(rules.cbegin(), rules.cend(), matches) - rules.cbegin();
    std::optional<NetworkPathRule> before;
    if (index < rules.size()) {
        before = rules.at(index);
    } else if (row.signingIdentifier.isEmpty()) {
        // A rule is never made without an identifier to find it by.
        qCWarning(lcSharedLog).noquote() << "Local network access of " + Platform::SafeText::escaped(subject)
                                                + " was not changed: its rule is gone";
        done(false);
        return;
    } else {
        rules.append(NetworkPathRule::withSigningIdentifier(row.signingIdentifier));
    }
    rules[index].multicastPreferenceSet = true;
    rules[index].denyMulticast = !allowed;

    const quint64 changedGeneration = generation;
    Platform::networkConfigurations().saveConfiguration(
        *configuration, &queue, [this, index, before, changedGeneration, done](std::optional<Platform::Error> error) {
            if (!error) {
                done(true);
                return;
            }
            qCCritical(lcSharedLog).noquote() << "Couldn't save network configurations: " + error->description();
            // What was not stored is not kept for the next save either.
            if (generation == changedGeneration && configuration && configuration->pathController
                && configuration->pathController->pathRules && index < configuration->pathController->pathRules->size()) {
                QList<NetworkPathRule>& rules = *configuration->pathController->pathRules;
                if (before)
                    rules[index] = *before;
                else
                    rules.removeAt(index);
            }
            load({});
            done(false);
        });
}

PrivacyLocalNetworkService::PrivacyLocalNetworkService(QObject* parent)
    : PrivacyService(QStringLiteral("LOCAL_NETWORK"), IconSource::named(QStringLiteral("privacy-localnetwork")),
                     /*hiddenWhenEmpty*/ false, std::nullopt, std::nullopt, parent)
    , m_worker(std::make_shared<Worker>())
{
    m_worker->service = this;
    m_worker->queue.setMaxThreadCount(1);
    m_worker->queue.setObjectName(QStringLiteral("PrivacyLocalNetworkService"));
    Platform::networkConfigurations().addChangeHandler(nullptr, [worker = std::weak_ptr<Worker>(m_worker)] {
        if (const std::shared_ptr<Worker> held = worker.lock())
            held->load({});
    });
    updateLocalNetworkConfigurations();
}

PrivacyLocalNetworkService::~PrivacyLocalNetworkService() = default;

void PrivacyLocalNetworkService::updateLocalNetworkConfigurations()
{
    // The pane has not loaded while a load begun on the GUI thread (its first) is under way.
    const bool onGuiThread = QThread::currentThread() == thread();
    m_worker->load(onGuiThread ? PendingLoads::shared().begin(QStringLiteral("local network configurations"))
                               : PendingLoads::Token());
}

ServiceContentView PrivacyLocalNetworkService::contentView()
{
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/OtherSettings/PrivacyLocalNetworkServiceView.qml")), this};
}

void PrivacyLocalNetworkService::publish(qint32 count, const QList<AppRow>& rows)
{
    setLabeledContent(localizedFormat(QStringLiteral("%@"), {formattedCount(count)}));
    const QList<ApplicationItem*> shown = appList();
    // The same rules of the same apps in the same order keep their rows, which take the stored
    // switch values (a row whose change is in flight shows that change until it is over).
    const auto sameRow = [](const AppRow& a, const AppRow& b) {
        return a.path == b.path && a.name == b.name && a.signingIdentifier == b.signingIdentifier && a.rulePath == b.rulePath;
    };
    bool same = shown.size() == rows.size() && m_shownRows.size() == rows.size();
    for (qsizetype i = 0; same && i < rows.size(); ++i)
        same = sameRow(m_shownRows.at(i), rows.at(i));
    m_shownRows = rows;
    if (same) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!shown.at(i)->processing())
                shown.at(i)->set_enabled(rows.at(i).allowed);
        }
        return;
    }
    QList<ApplicationItem*> made;
    made.reserve(rows.size());
    for (const AppRow& values : rows)
        made.append(makeRow(values));
    setAppList(made);
    retireRowsLeaving(shown);
}

ApplicationItem* PrivacyLocalNetworkService::makeRow(const AppRow& values)
{
    ApplicationItem::RowValues rowValues;
    rowValues.enabled = values.allowed;
    rowValues.controlType = ApplicationItem::PrivacyControlType::toggle;
    rowValues.allowStandardUserToSetSystemService = true;
    auto* row = new ApplicationItem(values.path, values.name, /*isLocked*/ false, /*isHeader*/ false, rowValues, this);
    QPointer<ApplicationItem> item(row);
    row->setOnAction([this, item, values](bool allowed, PrivacyItem::Completion completion) {
        m_worker->queue.start([worker = m_worker.get(), item, values, allowed, completion] {
            worker->toggle(values, allowed, [item, allowed, completion](bool stored) {
                Sentiva::runOnGuiThread([item, allowed, stored, completion] {
                    // Not stored: the switch shows the stored value again.
                    if (!stored && item && item->_enabled() == allowed)
                        item->set_enabled(!allowed);
                    completion();
                });
            });
        });
    });
    return row;
}
