#pragma once

#include "Platform/PlatformExport.h"

#include <memory>

namespace Platform {

class Defaults;
class FeatureFlagService;
class DeviceFacts;
class NotificationCenter;
class Workspace;
class IconService;
class Clock;
class ActionLog;
class LocationService;
class KonsaService;
class DirectoryService;
class AdministrationLibrary;
class AuthorizationServices;
class LocalAuthentication;
class PrivacyDisclosure;
class AppLaunchService;
class RevocableBookmarkService;
class AccessorySecuritySettings;
class DiskEncryptionService;
class HardenedModeManager;
class PlatformPages;
class DeviceLocatingService;
class TelephonyCapabilities;
class DiagnosticsSubmission;
class DiagnosticsPreferenceWriter;
class VoiceAssistantSettings;
class AccessibilityAudioDonation;
class AccountStore;
class AccountAuthentication;
class DiagnosticsSessionService;
class KernelExtensionPolicy;
class ExtensionApprovalClient;
class RestartService;
class BlockList;
class ContactStore;
class WindowServer;
class SystemOverrides;
class ConfigurationProfiles;
class AssessmentService;
class ExecutionPolicyService;
class DiagnosticMessages;
class FileBookmarks;
class PhotoLibrary;
class IntegrityProtection;
class FileProviderService;
class KeyBag;
class LoginService;
class NetworkConfigurationStore;
class AdTracking;
class ProcessInfo;
class TrustCircle;
class PowerSources;
class CloudDataProtection;
class DeviceRegistry;
class UniformTypes;
class SensitiveContentPreferences;
class IntelligenceReportStore;
class EligibilityService;
class CloudSearchReport;
class DiskManagement;
class FileSystemFacts;
class IdentityService;
class LoginLibrary;
class RecoveryKeyStore;
class AnalyticsEvents;
class CloudIdentity;
class SavePanel;

// The platform's services as the pane sees them. A host (or a test) installs one set
// before the pane is created; the pane only ever talks to these interfaces.
struct Services {
    std::shared_ptr<Defaults> defaults;
    std::shared_ptr<FeatureFlagService> featureFlags;
    std::shared_ptr<DeviceFacts> deviceFacts;
    std::shared_ptr<NotificationCenter> systemCenter;       // names only, machine-wide
    std::shared_ptr<NotificationCenter> distributedCenter;  // names with a payload, machine-wide
    std::shared_ptr<NotificationCenter> localCenter;        // in-process
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<IconService> icons;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<ActionLog> actions;
    std::shared_ptr<LocationService> location;
    std::shared_ptr<KonsaService> konsa;                    // the consent database
    std::shared_ptr<DirectoryService> directory;
    std::shared_ptr<AdministrationLibrary> administration;
    std::shared_ptr<AuthorizationServices> authorization;
    std::shared_ptr<LocalAuthentication> localAuthentication;
    std::shared_ptr<PrivacyDisclosure> privacyDisclosure;
    std::shared_ptr<AppLaunchService> appLaunch;            // applications registered by bundle identifier
    std::shared_ptr<RevocableBookmarkService> bookmarks;    // apps' revocable file bookmarks
    std::shared_ptr<AccessorySecuritySettings> accessorySecurity;
    std::shared_ptr<DiskEncryptionService> diskEncryption;
    std::shared_ptr<HardenedModeManager> hardenedMode;
    std::shared_ptr<PlatformPages> pages;                   // settings pages the platform owns
    std::shared_ptr<DeviceLocatingService> deviceLocating;
    std::shared_ptr<TelephonyCapabilities> telephony;
    std::shared_ptr<DiagnosticsSubmission> diagnosticsSubmission;
    std::shared_ptr<DiagnosticsPreferenceWriter> diagnosticsPreferenceWriter;  // the administration library's
    std::shared_ptr<VoiceAssistantSettings> voiceAssistantSettings;
    std::shared_ptr<AccessibilityAudioDonation> audioDonation;
    std::shared_ptr<AccountStore> accountStore;
    std::shared_ptr<AccountAuthentication> accountAuthentication;
    std::shared_ptr<DiagnosticsSessionService> diagnosticsSession;
    std::shared_ptr<KernelExtensionPolicy> kernelExtensionPolicy;
    std::shared_ptr<ExtensionApprovalClient> extensionApprovalClient;
    std::shared_ptr<RestartService> restart;                // restart and shut down the computer
    std::shared_ptr<BlockList> blockList;                   // blocked handles and contacts
    std::shared_ptr<ContactStore> contacts;                 // the user's contacts, names, phone numbers
    std::shared_ptr<WindowServer> windowServer;             // the privacy-indicator settings
    std::shared_ptr<SystemOverrides> systemOverrides;
    std::shared_ptr<ConfigurationProfiles> configurationProfiles;
    std::shared_ptr<AssessmentService> assessment;          // which downloaded apps may open
    std::shared_ptr<ExecutionPolicyService> executionPolicy;
    std::shared_ptr<DiagnosticMessages> diagnosticMessages;
    std::shared_ptr<FileBookmarks> fileBookmarks;
    std::shared_ptr<PhotoLibrary> photoLibrary;             // the picker log and limited-library resets
    std::shared_ptr<IntegrityProtection> integrityProtection;  // Vernok's configuration
    std::shared_ptr<FileProviderService> fileProvider;      // the file-provider domains
    std::shared_ptr<KeyBag> keyBag;                         // the password grace period
    std::shared_ptr<LoginService> loginService;
    std::shared_ptr<NetworkConfigurationStore> networkConfigurations;  // every user's network-extension configurations
    std::shared_ptr<AdTracking> adTracking;                 // personalized ads and the ad-transparency sheet
    std::shared_ptr<ProcessInfo> processInfo;               // the user this process runs as
    std::shared_ptr<TrustCircle> trustCircle;               // the user's trusted devices
    std::shared_ptr<DeviceRegistry> deviceRegistry;         // the kernel's services: credential manager, processor trace
    std::shared_ptr<UniformTypes> uniformTypes;             // type identifiers of device model codes
    std::shared_ptr<SensitiveContentPreferences> sensitiveContent;  // the sensitive-content warning's preferences
    std::shared_ptr<IntelligenceReportStore> intelligenceReport;     // the intelligence features' activity report
    std::shared_ptr<EligibilityService> eligibility;                // which features this device may use
    std::shared_ptr<CloudSearchReport> cloudSearchReport;           // the cloud account's search report
    std::shared_ptr<DiskManagement> diskManagement;         // volumes' encryption conversions
    std::shared_ptr<FileSystemFacts> fileSystemFacts;       // mounted file systems' type and creation time
    std::shared_ptr<IdentityService> identity;              // password checks by user UUID
    std::shared_ptr<LoginLibrary> loginLibrary;             // login-window announcements, login password stores
    std::shared_ptr<RecoveryKeyStore> recoveryKeyStore;     // recovery keys in the password store
    std::shared_ptr<AnalyticsEvents> analyticsEvents;
    std::shared_ptr<CloudIdentity> cloudIdentity;           // protected cloud-storage identities
    std::shared_ptr<PowerSources> powerSources;             // what powers the computer
    std::shared_ptr<SavePanel> savePanel;                   // where the user saves a file
    // The cloud data-protection account class; none on a platform that has none.
    std::shared_ptr<CloudDataProtection> cloudDataProtection;
};

// The installed services. Calling this before install() is a programming error.
SENTIVA_PLATFORM_EXPORT const Services& services();
// Makes these the services the pane sees. Safe while other threads use the services: a set
// that is replaced stays alive for the work still under way on it.
SENTIVA_PLATFORM_EXPORT void install(Services services);

inline Defaults& defaults() { return *services().defaults; }
inline FeatureFlagService& featureFlags() { return *services().featureFlags; }
inline DeviceFacts& deviceFacts() { return *services().deviceFacts; }
inline NotificationCenter& systemCenter() { return *services().systemCenter; }
inline NotificationCenter& distributedCenter() { return *services().distributedCenter; }
inline NotificationCenter& localCenter() { return *services().localCenter; }
inline Workspace& workspace() { return *services().workspace; }
inline IconService& icons() { return *services().icons; }
inline Clock& clock() { return *services().clock; }
inline ActionLog& actions() { return *services().actions; }
inline LocationService& location() { return *services().location; }
inline KonsaService& konsa() { return *services().konsa; }
inline DirectoryService& directory() { return *services().directory; }
inline AdministrationLibrary& administration() { return *services().administration; }
inline AuthorizationServices& authorization() { return *services().authorization; }
inline LocalAuthentication& localAuthentication() { return *services().localAuthentication; }
inline PrivacyDisclosure& privacyDisclosure() { return *services().privacyDisclosure; }
inline AppLaunchService& appLaunch() { return *services().appLaunch; }
inline RevocableBookmarkService& bookmarks() { return *services().bookmarks; }
inline AccessorySecuritySettings& accessorySecurity() { return *services().accessorySecurity; }
inline DiskEncryptionService& diskEncryption() { return *services().diskEncryption; }
inline HardenedModeManager& hardenedMode() { return *services().hardenedMode; }
inline PlatformPages& platformPages() { return *services().pages; }
inline DeviceLocatingService& deviceLocating() { return *services().deviceLocating; }
inline TelephonyCapabilities& telephony() { return *services().telephony; }
inline DiagnosticsSubmission& diagnosticsSubmission() { return *services().diagnosticsSubmission; }
inline DiagnosticsPreferenceWriter& diagnosticsPreferenceWriter() { return *services().diagnosticsPreferenceWriter; }
inline VoiceAssistantSettings& voiceAssistantSettings() { return *services().voiceAssistantSettings; }
inline AccessibilityAudioDonation& audioDonation() { return *services().audioDonation; }
inline AccountStore& accountStore() { return *services().accountStore; }
inline AccountAuthentication& accountAuthentication() { return *services().accountAuthentication; }
inline DiagnosticsSessionService& diagnosticsSession() { return *services().diagnosticsSession; }
inline KernelExtensionPolicy& kernelExtensionPolicy() { return *services().kernelExtensionPolicy; }
inline ExtensionApprovalClient& extensionApprovalClient() { return *services().extensionApprovalClient; }
inline RestartService& restart() { return *services().restart; }
inline BlockList& blockList() { return *services().blockList; }
inline ContactStore& contacts() { return *services().contacts; }
inline WindowServer& windowServer() { return *services().windowServer; }
inline SystemOverrides& systemOverrides() { return *services().systemOverrides; }
inline ConfigurationProfiles& configurationProfiles() { return *services().configurationProfiles; }
inline AssessmentService& assessment() { return *services().assessment; }
inline ExecutionPolicyService& executionPolicy() { return *services().executionPolicy; }
inline DiagnosticMessages& diagnosticMessages() { return *services().diagnosticMessages; }
inline FileBookmarks& fileBookmarks() { return *services().fileBookmarks; }
inline PhotoLibrary& photoLibrary() { return *services().photoLibrary; }
inline IntegrityProtection& integrityProtection() { return *services().integrityProtection; }
inline FileProviderService& fileProvider() { return *services().fileProvider; }
inline KeyBag& keyBag() { return *services().keyBag; }
inline LoginService& loginService() { return *services().loginService; }
inline NetworkConfigurationStore& networkConfigurations() { return *services().networkConfigurations; }
inline AdTracking& adTracking() { return *services().adTracking; }
inline ProcessInfo& processInfo() { return *services().processInfo; }
inline TrustCircle& trustCircle() { return *services().trustCircle; }
inline DeviceRegistry& deviceRegistry() { return *services().deviceRegistry; }
inline UniformTypes& uniformTypes() { return *services().uniformTypes; }
inline SensitiveContentPreferences& sensitiveContent() { return *services().sensitiveContent; }
inline IntelligenceReportStore& intelligenceReport() { return *services().intelligenceReport; }
inline EligibilityService& eligibility() { return *services().eligibility; }
inline CloudSearchReport& cloudSearchReport() { return *services().cloudSearchReport; }
inline DiskManagement& diskManagement() { return *services().diskManagement; }
inline FileSystemFacts& fileSystemFacts() { return *services().fileSystemFacts; }
inline IdentityService& identity() { return *services().identity; }
inline LoginLibrary& loginLibrary() { return *services().loginLibrary; }
inline RecoveryKeyStore& recoveryKeyStore() { return *services().recoveryKeyStore; }
inline AnalyticsEvents& analyticsEvents() { return *services().analyticsEvents; }
inline CloudIdentity& cloudIdentity() { return *services().cloudIdentity; }
inline PowerSources& powerSources() { return *services().powerSources; }
inline SavePanel& savePanel() { return *services().savePanel; }

} // namespace Platform
