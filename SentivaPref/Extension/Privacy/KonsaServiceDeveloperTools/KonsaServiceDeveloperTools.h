#pragma once

#include "DeviceListModel.h"
#include "PairableRecord.h"
#include "PairedRecord.h"
#include "PairingMediator.h"
#include "ProcessorTraceState.h"
#include "Privacy/Framework/KonsaService.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The developer-tools consent service. Beside the apps that hold the developer-tool consent, its
// page lists the devices paired with this computer and those that can be paired (sample devices
// the service makes itself; pairing checks the code against the pane's setting and changes only
// these lists), and the processor-trace switch when the hardware supports it.
class KonsaServiceDeveloperTools : public KonsaService {
    Q_OBJECT
    Q_MOC_INCLUDE("Privacy/KonsaServiceDeveloperTools/ProcessorTraceState.h")
    Q_PROPERTY(DeviceListModel* pairedDevicesModel READ pairedDevicesModel CONSTANT)
    Q_PROPERTY(DeviceListModel* pairableDevicesModel READ pairableDevicesModel CONSTANT)
    Q_PROPERTY(PairingMediator* currentPairingMediator READ currentPairingMediator NOTIFY currentPairingMediatorChanged)
    Q_PROPERTY(bool hasCurrentPairingTask READ hasCurrentPairingTask NOTIFY currentPairingTaskChanged)
    Q_PROPERTY(QVariantMap selectedPairedDevice READ selectedPairedDeviceDetails NOTIFY selectedPairedDeviceChanged)
    Q_PROPERTY(bool hasSelectedPairedDevice READ hasSelectedPairedDevice NOTIFY selectedPairedDeviceChanged)
    Q_PROPERTY(int hoveredPairableRow READ hoveredPairableRow NOTIFY hoveredPairableDeviceChanged)
    Q_PROPERTY(QString selectedPairableDeviceName READ selectedPairableDeviceName NOTIFY selectedPairableDeviceChanged)
    Q_PROPERTY(bool confirmingPair READ confirmingPair WRITE setConfirmingPair NOTIFY confirmingPairChanged)
    Q_PROPERTY(bool isPairing READ isPairing WRITE setIsPairing NOTIFY isPairingChanged)
    Q_PROPERTY(bool confirmingUnpair READ confirmingUnpair WRITE setConfirmingUnpair NOTIFY confirmingUnpairChanged)
    Q_PROPERTY(ProcessorTraceState* processorTraceState READ processorTraceState NOTIFY processorTraceStateChanged)
    // What the page shows below the consent list, decided when the page is made.
    Q_PROPERTY(bool showsDevicesSection READ showsDevicesSection NOTIFY showsDevicesSectionChanged)
    Q_PROPERTY(ProcessorTraceState* processorTraceSection READ processorTraceSection NOTIFY processorTraceStateChanged)

public:
    // The hardware model codes of the sample devices: two desktop computers.
    static inline const QString kSampleModelA = QStringLiteral("Deskframe 7,2");
    static inline const QString kSampleModelB = QStringLiteral("Cubelet 3,1");
    // Where the code a pairing accepts is set: the pane's defaults domain.
    static inline const QString kVerificationCodeKey = QStringLiteral("expectedVerificationCode");

    explicit KonsaServiceDeveloperTools(QObject* parent = nullptr);
    // Ends a pairing task's wait: the task ends without touching the service.
    ~KonsaServiceDeveloperTools() override;

    // ---- published fields ---------------------------------------------------------------
    const QSet<PairedRecord>& pairedDevices() const { return m_pairedDevices; }
    void setPairedDevices(const QSet<PairedRecord>& devices);
    const QSet<PairableRecord>& pairableDevices() const { return m_pairableDevices; }
    void setPairableDevices(const QSet<PairableRecord>& devices);
    PairingMediator* currentPairingMediator() const { return m_currentPairingMediator; }
    void setCurrentPairingMediator(PairingMediator* mediator);
    bool hasCurrentPairingTask() const { return bool(m_currentPairingTask); }
    const std::optional<PairedRecord>& selectedPairedDevice() const { return m_selectedPairedDevice; }
    void setSelectedPairedDevice(const std::optional<PairedRecord>& device);
    const std::optional<PairableRecord>& hoveredPairableDevice() const { return m_hoveredPairableDevice; }
    void setHoveredPairableDevice(const std::optional<PairableRecord>& device);
    const std::optional<PairableRecord>& selectedPairableDevice() const { return m_selectedPairableDevice; }
    void setSelectedPairableDevice(const std::optional<PairableRecord>& device);
    bool confirmingPair() const { return m_confirmingPair; }
    void setConfirmingPair(bool confirming);
    bool isPairing() const { return m_isPairing; }
    void setIsPairing(bool pairing);
    bool confirmingUnpair() const { return m_confirmingUnpair; }
    void setConfirmingUnpair(bool confirming);
    ProcessorTraceState* processorTraceState() const { return m_processorTraceState.get(); }

    // ---- the page -----------------------------------------------------------------------
    ServiceContentView contentView() override;
    bool showsDevicesSection() const { return m_showsDevicesSection; }
    // The state, when it has the processor-trace section: hardware trace, streaming, and no
    // virtual buffer.
    static bool hasProcessorTraceSection(const ProcessorTraceState* state);
    ProcessorTraceState* processorTraceSection() const;

    // ---- device lists -------------------------------------------------------------------
    // Replaces the paired and (then) the pairable devices by fresh sample devices. Made off the
    // GUI thread; each set is assigned on it.
    QCoro::Task<> loadDevices(bool paired, bool pairable);
    // The devices view's load each time it is shown, and its end when the view goes.
    Q_INVOKABLE void loadDevicesForView();
    Q_INVOKABLE void cancelDevicesLoad();
    // A serial number: the first group of a new random UUID, upper case.
    static QString sampleSerialNumber();
    static QSet<PairedRecord> samplePairedDevices();
    static QSet<PairableRecord> samplePairableDevices();
    // The lists as shown: by name (DeviceNameOrder), equal names by serial number.
    const QList<PairedRecord>& sortedPairedDevices() const { return m_sortedPaired; }
    const QList<PairableRecord>& sortedPairableDevices() const { return m_sortedPairable; }
    DeviceListModel* pairedDevicesModel() const { return m_pairedModel; }
    DeviceListModel* pairableDevicesModel() const { return m_pairableModel; }

    // ---- pairing and unpairing ----------------------------------------------------------
    // "Pair" on a pairable row: selects it and asks to confirm.
    Q_INVOKABLE void pairRow(int row);
    // "Pair" in the confirmation: the code prompt opens.
    Q_INVOKABLE void confirmPair();
    // The code field's hooks: shown, removed.
    Q_INVOKABLE void startPairingTask();
    Q_INVOKABLE void cancelPairingTask();
    // Adds the paired record and removes the pairable one it was made from.
    void recordPairing(const PairedRecord& paired, const PairableRecord& from);
    // Ends the pairing attempt: no mediator, no selected device, no prompt.
    void resetPairingState();
    // Removes the paired device; closes the confirmation and the detail sheet.
    void unpair(const PairedRecord& device);
    Q_INVOKABLE void unpairSelectedDevice();
    // The pointer over a pairable row, or over none (-1).
    Q_INVOKABLE void hoverPairableRow(int row);
    // The info button of a paired row; "Done" and closing the sheet.
    Q_INVOKABLE void showPairedRow(int row);
    Q_INVOKABLE void closePairedDevice() { setSelectedPairedDevice(std::nullopt); }

    int hoveredPairableRow() const;
    QString selectedPairableDeviceName() const;
    bool hasSelectedPairedDevice() const { return m_selectedPairedDevice.has_value(); }
    QVariantMap selectedPairedDeviceDetails() const;

signals:
    void pairedDevicesChanged();
    void pairableDevicesChanged();
    void currentPairingMediatorChanged();
    void currentPairingTaskChanged();
    void selectedPairedDeviceChanged();
    void hoveredPairableDeviceChanged();
    void selectedPairableDeviceChanged();
    void confirmingPairChanged();
    void isPairingChanged();
    void confirmingUnpairChanged();
    void processorTraceStateChanged();
    void showsDevicesSectionChanged();

private:
    // The running pairing task as the service holds it: cancelling ends its code wait with none.
    struct PairingTaskHandle {
        std::shared_ptr<PairingContinuation::Wait> wait = std::make_shared<PairingContinuation::Wait>();
        void cancel() const { PairingContinuation(wait).resume(std::nullopt); }
    };

    QCoro::Task<> makeProcessorTraceState();
    QCoro::Task<> pairingTask(std::shared_ptr<PairingTaskHandle> handle);
    QCoro::Task<> runDeviceLoad(bool paired, bool pairable, quint64 generation);
    std::optional<QString> expectedVerificationCode() const;
    void updatePairedRows();
    void updatePairableRows();

    QSet<PairedRecord> m_pairedDevices;
    QSet<PairableRecord> m_pairableDevices;
    QPointer<PairingMediator> m_currentPairingMediator;
    std::shared_ptr<PairingTaskHandle> m_currentPairingTask;
    std::optional<PairedRecord> m_selectedPairedDevice;
    std::optional<PairableRecord> m_hoveredPairableDevice;
    std::optional<PairableRecord> m_selectedPairableDevice;
    bool m_confirmingPair = false;
    bool m_isPairing = false;
    bool m_confirmingUnpair = false;
    std::unique_ptr<ProcessorTraceState> m_processorTraceState;

    bool m_showsDevicesSection = false;
    QList<PairedRecord> m_sortedPaired;
    QList<PairableRecord> m_sortedPairable;
    DeviceListModel* m_pairedModel;
    DeviceListModel* m_pairableModel;
    // The uniform type of each model code met so far (empty: none), read off the GUI thread.
    QHash<QString, QString> m_deviceTypes;
    quint64 m_loadGeneration = 0;
};
