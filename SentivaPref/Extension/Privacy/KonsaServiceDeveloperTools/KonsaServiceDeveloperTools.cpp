#include "KonsaServiceDeveloperTools.h"

#include "DeviceNameOrder.h"
#include "PaneEngine.h"
#include "Platform/Platform.h"
#include "Platform/UniformTypes.h"
#include "Privacy/Framework/KonsaServiceIDs.h"
#include "Support/FeatureFlags.h"
#include "Support/PendingLoads.h"

#include <QDateTime>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace {
//% "Developer Tools"
[[maybe_unused]] const char* const kNameKey = QT_TRID_NOOP("DEV_TOOLS");
//% "The apps switched on below may run programs on this computer that the system’s security policy would stop."
[[maybe_unused]] const char* const kSummaryKey = QT_TRID_NOOP("DEV_TOOLS_SUMMARY");

// The uniform type of each model code, empty for none. Blocking: off the GUI thread.
QHash<QString, QString> uniformTypesOf(const QSet<QString>& modelCodes)
{
    QHash<QString, QString> types;
    for (const QString& model : modelCodes)
        types.insert(model, Platform::uniformTypes().typeForDeviceModelCode(model).value_or(QString()));
    return types;
}

// Makes the sample devices with the uniform types of their models, off the GUI thread.
template <typename Record>
QFuture<std::pair<QSet<Record>, QHash<QString, QString>>> samplesWithTypes(QSet<Record> (*samples)())
{
    return QtConcurrent::run([samples] {
        QSet<Record> devices = samples();
        QSet<QString> models;
        for (const Record& device : devices)
            models.insert(device.deviceModel);
        return std::pair{std::move(devices), uniformTypesOf(models)};
    });
}

// Sorts by name; equal names by serial number, so that rows keep their places between redraws.
template <typename Record>
QList<Record> sortedByName(const QSet<Record>& records)
{
    QList<std::pair<QList<uint>, Record>> keyed;
    keyed.reserve(records.size());
    for (const Record& record : records)
        keyed.append({DeviceNameOrder::key(record.name), record});
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return std::lexicographical_compare(a.first.cbegin(), a.first.cend(), b.first.cbegin(), b.first.cend());
        return a.second.serialNumber < b.second.serialNumber;
    });
    QList<Record> sorted;
    sorted.reserve(keyed.size());
    for (auto& [key, record] : keyed)
        sorted.append(std::move(record));
    return sorted;
}

} // namespace

KonsaServiceDeveloperTools::KonsaServiceDeveloperTools(QObject* parent)
    : KonsaService(KonsaServiceID::kKonsaServiceDeveloperTool, QStringLiteral("DEV_TOOLS"),
                   IconSource::utType(QStringLiteral("com.orvane.graphic-icon.developer-tools")),
                   /*promptToQuitRunningApps*/ false, /*hiddenWhenEmpty*/ false, QStringList{QStringLiteral("Privacy_DevTools")},
                   /*requiresAdmin*/ true, /*supportsAddDeleteAction*/ true,
                   /*usesSectionLayout*/ false, parent)
    , m_pairedModel(new DeviceListModel(this))
    , m_pairableModel(new DeviceListModel(this))
{
    // The trace service is opened off the GUI thread; without it there is no trace section.
    makeProcessorTraceState();
}

KonsaServiceDeveloperTools::~KonsaServiceDeveloperTools()
{
    if (m_currentPairingTask) {
        m_currentPairingTask->wait->abandoned = true;
        m_currentPairingTask->cancel();
    }
}

QCoro::Task<> KonsaServiceDeveloperTools::makeProcessorTraceState()
{
    QPointer<KonsaServiceDeveloperTools> self(this);
    ProcessorTraceState::Created created = co_await ProcessorTraceState::create();
    if (!self || !created.state)
        co_return;  // a trace service that cannot be used shows no trace setting
    m_processorTraceState = std::move(created.state);
    emit processorTraceStateChanged();
}

// ---- published fields ---------------------------------------------------------------------

void KonsaServiceDeveloperTools::setPairedDevices(const QSet<PairedRecord>& devices)
{
    if (devices == m_pairedDevices)
        return;
    m_pairedDevices = devices;
    updatePairedRows();
    emit pairedDevicesChanged();
}

void KonsaServiceDeveloperTools::setPairableDevices(const QSet<PairableRecord>& devices)
{
    if (devices == m_pairableDevices)
        return;
    m_pairableDevices = devices;
    updatePairableRows();
    emit pairableDevicesChanged();
}

void KonsaServiceDeveloperTools::setCurrentPairingMediator(PairingMediator* mediator)
{
    if (mediator == m_currentPairingMediator)
        return;
    // The old one may be in the middle of its own callback: it goes once that has returned.
    if (m_currentPairingMediator)
        m_currentPairingMediator->deleteLater();
    m_currentPairingMediator = mediator;
    emit currentPairingMediatorChanged();
}

void KonsaServiceDeveloperTools::setSelectedPairedDevice(const std::optional<PairedRecord>& device)
{
    if (device == m_selectedPairedDevice)
        return;
    m_selectedPairedDevice = device;
    emit selectedPairedDeviceChanged();
}

void KonsaServiceDeveloperTools::setHoveredPairableDevice(const std::optional<PairableRecord>& device)
{
    if (device == m_hoveredPairableDevice)
        return;
    m_hoveredPairableDevice = device;
    emit hoveredPairableDeviceChanged();
}

void KonsaServiceDeveloperTools::setSelectedPairableDevice(const std::optional<PairableRecord>& device)
{
    if (device == m_selectedPairableDevice)
        return;
    m_selectedPairableDevice = device;
    emit selectedPairableDeviceChanged();
}

void KonsaServiceDeveloperTools::setConfirmingPair(bool confirming)
{
    if (confirming == m_confirmingPair)
        return;
    m_confirmingPair = confirming;
    emit confirmingPairChanged();
}

void KonsaServiceDeveloperTools::setIsPairing(bool pairing)
{
    if (pairing == m_isPairing)
        return;
    m_isPairing = pairing;
    emit isPairingChanged();
}

void KonsaServiceDeveloperTools::setConfirmingUnpair(bool confirming)
{
    if (confirming == m_confirmingUnpair)
        return;
    m_confirmingUnpair = confirming;
    emit confirmingUnpairChanged();
}

// ---- the page -----------------------------------------------------------------------------

ServiceContentView KonsaServiceDeveloperTools::contentView()
{
    KonsaService::contentView();  // starts the consent list's load
    const bool devices = FeatureFlag::isEnabled(FeatureFlags::pairingInterface);
    if (devices != m_showsDevicesSection) {
        m_showsDevicesSection = devices;
        emit showsDevicesSectionChanged();
    }
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/KonsaServiceDeveloperTools/Views/KonsaServiceDeveloperToolsView.qml")), this};
}

bool KonsaServiceDeveloperTools::hasProcessorTraceSection(const ProcessorTraceState* state)
{
    return state && state->hardwareSupported() && state->supportsStreaming() && !state->supportsVirtualBuffer();
}

ProcessorTraceState* KonsaServiceDeveloperTools::processorTraceSection() const
{
    return hasProcessorTraceSection(m_processorTraceState.get()) ? m_processorTraceState.get() : nullptr;
}

// ---- device lists -------------------------------------------------------------------------

QString KonsaServiceDeveloperTools::sampleSerialNumber()
{
    const QString text = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QStringList groups = text.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    return groups.isEmpty() ? text.left(8) : groups.first();
}

QSet<PairedRecord> KonsaServiceDeveloperTools::samplePairedDevices()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto at = [](qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); };
    QSet<PairedRecord> devices;
    devices.insert(PairedRecord{QStringLiteral("My Dovra 1"), true, at(0), now, sampleSerialNumber(), kSampleModelA});
    devices.insert(PairedRecord{QStringLiteral("Dovra 2"), false, at(10000), std::nullopt, sampleSerialNumber(), kSampleModelB});
    devices.insert(PairedRecord{QStringLiteral("Dovra Number Three"), false, at(99999), std::nullopt, sampleSerialNumber(), kSampleModelB});
    return devices;
}

QSet<PairableRecord> KonsaServiceDeveloperTools::samplePairableDevices()
{
    QSet<PairableRecord> devices;
    devices.insert(PairableRecord{QStringLiteral("Pairable Dovra 1"), kSampleModelB, sampleSerialNumber()});
    devices.insert(PairableRecord{QStringLiteral("My Dev Dovra 2"), kSampleModelA, sampleSerialNumber()});
    return devices;
}

QCoro::Task<> KonsaServiceDeveloperTools::loadDevices(bool paired, bool pairable)
{
    return runDeviceLoad(paired, pairable, m_loadGeneration);
}

void KonsaServiceDeveloperTools::loadDevicesForView()
{
    runDeviceLoad(true, true, ++m_loadGeneration);
}

void KonsaServiceDeveloperTools::cancelDevicesLoad()
{
    ++m_loadGeneration;
}

QCoro::Task<> KonsaServiceDeveloperTools::runDeviceLoad(bool paired, bool pairable, quint64 generation)
{
    const PendingLoads::Token loading = PendingLoads::shared().begin(QStringLiteral("developer-tools devices"));
    QPointer<KonsaServiceDeveloperTools> self(this);
    const auto current = [&] { return self && m_loadGeneration == generation; };
    if (paired) {
        auto making = samplesWithTypes(&samplePairedDevices);
        const auto made = co_await making;
        if (!current())
            co_return;
        m_deviceTypes.insert(made.second);
        setPairedDevices(made.first);
    }
    if (pairable) {
        auto making = samplesWithTypes(&samplePairableDevices);
        const auto made = co_await making;
        if (!current())
            co_return;
        m_deviceTypes.insert(made.second);
        setPairableDevices(made.first);
    }
}

void KonsaServiceDeveloperTools::updatePairedRows()
{
    m_sortedPaired = sortedByName(m_pairedDevices);
    QList<DeviceListModel::Row> rows;
    rows.reserve(m_sortedPaired.size());
    for (const PairedRecord& device : std::as_const(m_sortedPaired))
        rows.append({device.name, device.deviceModel, device.serialNumber, device.isConnected, m_deviceTypes.value(device.deviceModel)});
    m_pairedModel->setRows(std::move(rows));
}

void KonsaServiceDeveloperTools::updatePairableRows()
{
    m_sortedPairable = sortedByName(m_pairableDevices);
    QList<DeviceListModel::Row> rows;
    rows.reserve(m_sortedPairable.size());
    for (const PairableRecord& device : std::as_const(m_sortedPairable))
        rows.append({device.name, device.deviceModel, device.serialNumber, false, m_deviceTypes.value(device.deviceModel)});
    m_pairableModel->setRows(std::move(rows));
    emit hoveredPairableDeviceChanged();  // its row may have moved
}

int KonsaServiceDeveloperTools::hoveredPairableRow() const
{
    return m_hoveredPairableDevice ? int(m_sortedPairable.indexOf(*m_hoveredPairableDevice)) : -1;
}

void KonsaServiceDeveloperTools::hoverPairableRow(int row)
{
    if (row >= 0 && row < m_sortedPairable.size())
        setHoveredPairableDevice(m_sortedPairable.at(row));
    else
        setHoveredPairableDevice(std::nullopt);
}

void KonsaServiceDeveloperTools::showPairedRow(int row)
{
    if (row >= 0 && row < m_sortedPaired.size())
        setSelectedPairedDevice(m_sortedPaired.at(row));
}

QVariantMap KonsaServiceDeveloperTools::selectedPairedDeviceDetails() const
{
    if (!m_selectedPairedDevice)
        return {};
    const PairedRecord& device = *m_selectedPairedDevice;
    QVariantMap details{
        {QStringLiteral("name"), device.name},
        {QStringLiteral("deviceModel"), device.deviceModel},
        {QStringLiteral("serialNumber"), device.serialNumber},
        {QStringLiteral("datePaired"), longDateText(device.datePaired)},
    };
    if (const std::optional<QString> lastUsed = device.formattedDateLastUsed())
        details.insert(QStringLiteral("lastUsed"), *lastUsed);
    return details;
}

QString KonsaServiceDeveloperTools::selectedPairableDeviceName() const
{
    return m_selectedPairableDevice ? m_selectedPairableDevice->name : QString();
}
