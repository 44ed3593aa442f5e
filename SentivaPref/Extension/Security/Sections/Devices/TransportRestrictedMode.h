#pragma once

#include "Security/Sections/BastraMode/BastraMode.h"
#include "KredoLib/KredoLib.h"
#include "Support/SerialQueue.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <cstdint>

// A configuration profile of the credential-manager service's transport restriction. The pane
// knows two of them; any other value is the service's own.
enum class KredoTRMConfig_Profile : std::uint32_t {};
// Taken when the configuration cannot be read.
inline constexpr KredoTRMConfig_Profile kKredoTRMConfigProfileUnreadable{2};
// Taken when the status does not call for the configuration.
inline constexpr KredoTRMConfig_Profile kKredoTRMConfigProfileDefault{4};

// The accessory-security model: the transport-restriction state the credential-manager service
// keeps for accessory connections. The status is read once, at creation (off the GUI thread),
// and the configuration with it when the status calls for it. Assigning another configuration
// asks for administrator authorization and writes it to the service; when either fails, the old
// configuration comes back without being written again.
class TransportRestrictedMode : public QObject {
    Q_OBJECT
    Q_PROPERTY(quint32 status READ status NOTIFY statusChanged)
    Q_PROPERTY(quint32 configuration READ configurationValue WRITE setConfigurationValue NOTIFY configurationChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    // The status word of a status that cannot be read.
    static constexpr std::uint32_t kUnreadableStatus = 0xFFFFFFFF;
    // The status bits that call for the configuration.
    static constexpr std::uint32_t kConfigurationStatusMask = 0x001 | 0x400 | 0x800;
    static constexpr std::uint32_t kStatusSelector = 7;
    static constexpr std::uint32_t kConfigurationSelector = 5;
    static constexpr std::uint32_t kReadCode = 18;
    static constexpr std::uint32_t kWriteCode = 19;

    explicit TransportRestrictedMode(QObject* parent = nullptr);

    std::uint32_t status() const { return m_status; }
    KredoTRMConfig_Profile configuration() const { return m_configuration; }
    // Runs the change handler: a different value is written after authorization.
    void setConfiguration(KredoTRMConfig_Profile configuration);
    quint32 configurationValue() const { return quint32(m_configuration); }
    void setConfigurationValue(quint32 value) { setConfiguration(KredoTRMConfig_Profile(value)); }
    // Whether the status (and the configuration) have been read.
    bool loaded() const { return m_loaded; }

    // The pane's hardened-mode model, held weakly.
    BastraMode* bastraMode() const { return m_bastraMode; }
    void setBastraMode(BastraMode* bastraMode) { m_bastraMode = bastraMode; }
    bool isResettingSettingOnError() const { return m_isResettingSettingOnError; }

    // One request each, blocking: call them off the GUI thread.
    // The status word, kUnreadableStatus when it cannot be read.
    static std::uint32_t transportRestrictedModeStatus();
    // The configuration, kKredoTRMConfigProfileUnreadable when it cannot be read.
    static KredoTRMConfig_Profile transportRestrictedModeConfiguration();
    // Reads the value of a selector: the library's status, or -5 for a reply that is not 4 bytes.
    static KredoStatus trmReadValue(std::uint32_t selector, std::uint32_t* value);
    static KredoStatus trmWriteConfiguration(KredoTRMConfig_Profile profile);

signals:
    void statusChanged();
    void configurationChanged();
    void loadedChanged();

private:
    QCoro::Task<> load();
    void configurationDidChange(KredoTRMConfig_Profile oldValue);
    QCoro::Task<> write(KredoTRMConfig_Profile profile, KredoTRMConfig_Profile oldValue);
    void putBack(KredoTRMConfig_Profile oldValue);

    std::uint32_t m_status = kUnreadableStatus;
    KredoTRMConfig_Profile m_configuration = kKredoTRMConfigProfileUnreadable;
    QPointer<BastraMode> m_bastraMode;
    bool m_isResettingSettingOnError = false;
    bool m_loaded = false;
    // The configuration's writes, one at a time in the order chosen.
    SerialQueue m_writes;
};
