/*
 * Declares the owner of one simulated machine and of the services that run over it. The
 * constructor makes them all, so an accessor has no null to check for. The services go out by two
 * ways over the same objects: services() and install() give them to the program as platform
 * interfaces, while the accessors give tests the concrete types with their controls. The order of
 * the private members is also the order of construction, so it carries the dependencies among the
 * services that the initializer list makes.
 */
#pragma once

#include "Platform/Simulated/SimulatedExport.h"
#include "Machine.h"
#include "MachineFile.h"
#include "Platform/Platform.h"

#include <memory>

namespace Simulated {

// Declarations are enough here, because the members are shared pointers and the accessors return
// references; a shared_ptr takes its deleter where the object is made, in the .cpp file. Code that
// calls a service through an accessor has to include that service's own header. A new service
// needs a line here, a member, its construction and, if the program is to see it, an entry in
// services().
class SimulatedActionLog;
class SimulatedClock;
class SimulatedDefaults;
class SimulatedDeviceFacts;
class SimulatedFeatureFlags;
class SimulatedIconService;
class SimulatedLocationService;
class SimulatedKonsaService;
class SimulatedNotificationCenter;
class SimulatedWorkspace;
class SimulatedDirectoryService;
class SimulatedVolumeRecovery;
class SimulatedPowerSources;
class SimulatedAdministrationLibrary;
class SimulatedAuthorizationServices;
class SimulatedLocalAuthentication;
class SimulatedPrompts;
class SimulatedPrivacyDisclosure;
class SimulatedAppLaunchService;
class SimulatedRevocableBookmarkService;
class SimulatedAccessorySecuritySettings;
class SimulatedDiskEncryptionService;
class SimulatedHardenedModeManager;
class SimulatedPlatformPages;
class SimulatedDeviceLocatingService;
class SimulatedTelephonyCapabilities;
class SimulatedDiagnosticsSubmission;
class SimulatedVoiceAssistantSettings;
class SimulatedAccessibilityAudioDonation;
class SimulatedCloudAccounts;
class SimulatedDiagnosticsSessionService;
class SimulatedExtensionStore;
class SimulatedKernelExtensionPolicy;
class SimulatedExtensionApprovalClient;
class SimulatedRestartService;
class SimulatedContactStore;
class SimulatedBlockList;
class SimulatedWindowServer;
class SimulatedSystemOverrides;
class SimulatedConfigurationProfiles;
class SimulatedAssessmentService;
class SimulatedExecutionPolicyService;
class SimulatedDiagnosticMessages;
class SimulatedFileBookmarks;
class SimulatedPhotoLibrary;
class SimulatedIntegrityProtection;
class SimulatedFileProviderService;
class SimulatedAuthorizationDatabase;
class SimulatedUserAuthentication;
class SimulatedKeyBag;
class SimulatedLoginService;
class SimulatedNetworkConfigurationStore;
class SimulatedAdTracking;
class SimulatedProcessInfo;
class SimulatedTrustCircle;
class SimulatedDeviceRegistry;
class SimulatedUniformTypes;
class SimulatedSensitiveContentPreferences;
class SimulatedIntelligenceReport;
class SimulatedCloudSearchReport;
class SimulatedDiskManagement;
class SimulatedFileSystemFacts;
class SimulatedIdentityService;
class SimulatedCloudIdentity;
class SimulatedLoginLibrary;
class SimulatedRecoveryKeyStore;
class SimulatedAnalyticsEvents;
class SimulatedSavePanel;

// Every platform service, simulated over one machine directory. Tests keep the object to use
// its controls (advance the clock, fail the next write, post a notification from outside).
class SENTIVA_SIMULATED_EXPORT SimulatedPlatform {
public:
    // Read once, when the constructor makes the clock; a change to an Options value afterwards has
    // no effect on a platform already built.
    struct Options {
        bool manualClock = false;  // tests: time moves only through clock().advance()
    };

    // machineDir goes both to m_openMachine and to m_machine, so the check on file paths and the
    // services' paths start from the same directory.
    explicit SimulatedPlatform(const QString& machineDir, Options options);
    // A second constructor takes the place of a default argument: the default value of manualClock
    // cannot be used in a default argument while the enclosing class is still incomplete, but it
    // can in a constructor's body and initializers.
    explicit SimulatedPlatform(const QString& machineDir) : SimulatedPlatform(machineDir, Options{}) {}
    // Defined in the .cpp file, because it calls services whose types are only declared here.
    ~SimulatedPlatform();
    // A copy would share the services, and the first of the two objects to be destroyed would
    // close the konsa service under the other. With the copy operations deleted and no move
    // declared, the object cannot be moved either.
    SimulatedPlatform(const SimulatedPlatform&) = delete;
    SimulatedPlatform& operator=(const SimulatedPlatform&) = delete;

    // Can also be used without install(), to hand the services to code directly. The table keeps
    // the services alive, but it does not stop the destructor from closing the konsa service.
    Platform::Services services() const;
    // Lets every call a test holds go on (also done when the platform is destroyed), so that no
    // thread waits for a machine that is gone.
    void releaseHeldCalls();
    // Makes these the services the pane sees (until another platform is installed).
    void install();

    // The machine is handed out read-only. The accessors below are const as well, but they return
    // services that can be changed: const covers the pointer, not what it points to, so a const
    // platform still lets a test use its controls.
    const Machine& machine() const { return m_machine; }
    // The reference has no share in the service. It is valid as long as this platform, or a table
    // from services(), still owns the clock; the same goes for the other accessors.
    SimulatedClock& clock() const { return *m_clock; }
    SimulatedDefaults& defaults() const { return *m_defaults; }
    SimulatedFeatureFlags& featureFlags() const { return *m_featureFlags; }
    SimulatedDeviceFacts& deviceFacts() const { return *m_deviceFacts; }
    SimulatedWorkspace& workspace() const { return *m_workspace; }
    SimulatedActionLog& actions() const { return *m_actions; }
    SimulatedKonsaService& konsa() const { return *m_konsa; }
    // A test has to post on the center its service was given: the photo library has the system
    // center, for example, and ad tracking the distributed one.
    SimulatedNotificationCenter& systemCenter() const { return *m_systemCenter; }
    SimulatedNotificationCenter& distributedCenter() const { return *m_distributedCenter; }
    SimulatedNotificationCenter& localCenter() const { return *m_localCenter; }
    SimulatedLocationService& location() const { return *m_location; }
    SimulatedDirectoryService& directory() const { return *m_directory; }
    // Has no entry in services(). The directory and disk encryption were both given this object,
    // so a test that arranges it reaches both.
    SimulatedVolumeRecovery& volumeRecovery() const { return *m_volumeRecovery; }
    SimulatedAdministrationLibrary& administration() const { return *m_administration; }
    // Works with the object that authorizationDatabase() returns, joined to it during
    // construction.
    SimulatedAuthorizationServices& authorization() const { return *m_authorization; }
    SimulatedLocalAuthentication& localAuthentication() const { return *m_localAuthentication; }
    // The password prompts (administrator authorization and password sheets) and their test controls.
    SimulatedPrompts& prompts() const { return *m_prompts; }
    SimulatedAppLaunchService& appLaunch() const { return *m_appLaunch; }
    SimulatedRevocableBookmarkService& bookmarks() const { return *m_bookmarks; }
    SimulatedAccessorySecuritySettings& accessorySecurity() const { return *m_accessorySecurity; }
    SimulatedDiskEncryptionService& diskEncryption() const { return *m_diskEncryption; }
    SimulatedHardenedModeManager& hardenedMode() const { return *m_hardenedMode; }
    SimulatedDeviceLocatingService& deviceLocating() const { return *m_deviceLocating; }
    SimulatedTelephonyCapabilities& telephony() const { return *m_telephony; }
    SimulatedPrivacyDisclosure& privacyDisclosure() const { return *m_privacyDisclosure; }
    // The diagnostics-submission library and its machine-wide preference writer.
    SimulatedDiagnosticsSubmission& diagnosticsSubmission() const { return *m_diagnosticsSubmission; }
    SimulatedVoiceAssistantSettings& voiceAssistantSettings() const { return *m_voiceAssistantSettings; }
    SimulatedAccessibilityAudioDonation& audioDonation() const { return *m_audioDonation; }
    // The account store and the account server.
    SimulatedCloudAccounts& cloudAccounts() const { return *m_cloudAccounts; }
    SimulatedDiagnosticsSessionService& diagnosticsSession() const { return *m_diagnosticsSession; }
    // The kernel- and system-extension records and the policy's settings, with the hold on updates.
    SimulatedExtensionStore& extensionStore() const { return *m_extensionStore; }
    // This policy and extensionApprovalClient() were both given extensionStore(), so records
    // arranged there serve the two together.
    SimulatedKernelExtensionPolicy& kernelExtensionPolicy() const { return *m_kernelExtensionPolicy; }
    SimulatedExtensionApprovalClient& extensionApprovalClient() const { return *m_extensionApprovalClient; }
    SimulatedRestartService& restart() const { return *m_restart; }
    // The block list was given this same store, so contacts arranged here are the ones it works
    // with.
    SimulatedContactStore& contacts() const { return *m_contacts; }
    SimulatedBlockList& blockList() const { return *m_blockList; }
    SimulatedWindowServer& windowServer() const { return *m_windowServer; }
    SimulatedSystemOverrides& systemOverrides() const { return *m_systemOverrides; }
    SimulatedConfigurationProfiles& configurationProfiles() const { return *m_configurationProfiles; }
    // This service and executionPolicy() were also given to the administration library, so a test
    // that arranges them affects that library too.
    SimulatedAssessmentService& assessment() const { return *m_assessment; }
    SimulatedExecutionPolicyService& executionPolicy() const { return *m_executionPolicy; }
    SimulatedDiagnosticMessages& diagnosticMessages() const { return *m_diagnosticMessages; }
    // The photo picker's log and limited-library resets.
    SimulatedPhotoLibrary& photoLibrary() const { return *m_photoLibrary; }
    SimulatedIntegrityProtection& integrityProtection() const { return *m_integrityProtection; }
    SimulatedFileProviderService& fileProvider() const { return *m_fileProvider; }
    // The authorization database's rights, the users' sign-in flags, the key bag, the login service.
    SimulatedAuthorizationDatabase& authorizationDatabase() const { return *m_authorizationDatabase; }
    // Has no entry in services(), like authorizationDatabase(); the program meets both through the
    // administration library.
    SimulatedUserAuthentication& userAuthentication() const { return *m_userAuthentication; }
    SimulatedKeyBag& keyBag() const { return *m_keyBag; }
    SimulatedLoginService& loginService() const { return *m_loginService; }
    SimulatedNetworkConfigurationStore& networkConfigurations() const { return *m_networkConfigurations; }
    SimulatedAdTracking& adTracking() const { return *m_adTracking; }
    // Disk encryption was given this same object.
    SimulatedTrustCircle& trustCircle() const { return *m_trustCircle; }
    // The credential-manager and processor-trace services of the device registry.
    SimulatedDeviceRegistry& deviceRegistry() const { return *m_deviceRegistry; }
    // The type identifiers of device model codes.
    SimulatedUniformTypes& uniformTypes() const { return *m_uniformTypes; }
    // The object behind one of the platform's pages as well: the page gets a plain pointer to this
    // service. The same holds for accessorySecurity() and cloudSearchReport().
    SimulatedSensitiveContentPreferences& sensitiveContent() const { return *m_sensitiveContent; }
    // The intelligence report's store and the eligibility service.
    SimulatedIntelligenceReport& intelligenceReport() const { return *m_intelligenceReport; }
    SimulatedCloudSearchReport& cloudSearchReport() const { return *m_cloudSearchReport; }
    // Disk management over the data volume, its file system's facts, the identity service, the
    // login library, the recovery-key store and the analytics events.
    SimulatedDiskManagement& diskManagement() const { return *m_diskManagement; }
    SimulatedFileSystemFacts& fileSystemFacts() const { return *m_fileSystemFacts; }
    // Was given the action log and the directory, so a test can look for its effects through
    // actions() and directory().
    SimulatedLoginLibrary& loginLibrary() const { return *m_loginLibrary; }
    SimulatedRecoveryKeyStore& recoveryKeyStore() const { return *m_recoveryKeyStore; }
    SimulatedAnalyticsEvents& analyticsEvents() const { return *m_analyticsEvents; }
    // The protected cloud-storage identity library.
    SimulatedCloudIdentity& cloudIdentity() const { return *m_cloudIdentity; }
    // The save panel: the toolkit's file dialog over the asking window.
    SimulatedSavePanel& savePanel() const { return *m_savePanel; }

private:
    // First made, last gone: every service's files are checked to stay inside the machine.
    MachineFile::OpenMachine m_openMachine;
    // Declared ahead of the services because their constructors are given it.
    Machine m_machine;
    // From here the order matters for members the initializer list makes: each stands below the
    // ones it takes, as m_location stands below m_clock. A member moved above one of its arguments
    // would be given a pointer that is not yet constructed.
    std::shared_ptr<SimulatedClock> m_clock;
    std::shared_ptr<SimulatedDefaults> m_defaults;
    std::shared_ptr<SimulatedFeatureFlags> m_featureFlags;
    std::shared_ptr<SimulatedDeviceFacts> m_deviceFacts;
    std::shared_ptr<SimulatedActionLog> m_actions;
    std::shared_ptr<SimulatedWorkspace> m_workspace;
    std::shared_ptr<SimulatedIconService> m_icons;
    // This and the next two are null while the initializer list runs and are set first in the
    // constructor's body. For that reason services whose constructors take a center, such as
    // m_konsa below, are assigned in the body, and their place among the members is free.
    std::shared_ptr<SimulatedNotificationCenter> m_systemCenter;
    std::shared_ptr<SimulatedNotificationCenter> m_distributedCenter;
    std::shared_ptr<SimulatedNotificationCenter> m_localCenter;
    std::shared_ptr<SimulatedLocationService> m_location;
    std::shared_ptr<SimulatedKonsaService> m_konsa;
    // Has to stay above m_directory, whose constructor takes it.
    std::shared_ptr<SimulatedVolumeRecovery> m_volumeRecovery;
    // Has to stay above m_administration, m_authorization and m_localAuthentication, which take it
    // in the initializer list.
    std::shared_ptr<SimulatedDirectoryService> m_directory;
    // One object for both m_administration and m_localAuthentication, so a test answers the
    // prompts of either in one place.
    std::shared_ptr<SimulatedPrompts> m_prompts;
    std::shared_ptr<SimulatedAdministrationLibrary> m_administration;
    std::shared_ptr<SimulatedAuthorizationServices> m_authorization;
    std::shared_ptr<SimulatedLocalAuthentication> m_localAuthentication;
    std::shared_ptr<SimulatedPrivacyDisclosure> m_privacyDisclosure;
    std::shared_ptr<SimulatedAppLaunchService> m_appLaunch;
    std::shared_ptr<SimulatedRevocableBookmarkService> m_bookmarks;
    std::shared_ptr<SimulatedAccessorySecuritySettings> m_accessorySecurity;
    std::shared_ptr<SimulatedDiskEncryptionService> m_diskEncryption;
    std::shared_ptr<SimulatedHardenedModeManager> m_hardenedMode;
    // Has no accessor; it is reached through services(). Its pages point to objects this class
    // holds too, as m_accessorySecurity, m_sensitiveContent and m_cloudSearchReport.
    std::shared_ptr<SimulatedPlatformPages> m_pages;
    std::shared_ptr<SimulatedDeviceLocatingService> m_deviceLocating;
    std::shared_ptr<SimulatedTelephonyCapabilities> m_telephony;
    std::shared_ptr<SimulatedDiagnosticsSubmission> m_diagnosticsSubmission;
    std::shared_ptr<SimulatedVoiceAssistantSettings> m_voiceAssistantSettings;
    std::shared_ptr<SimulatedAccessibilityAudioDonation> m_audioDonation;
    // Stands behind three entries of services(): accountStore, accountAuthentication and
    // cloudDataProtection.
    std::shared_ptr<SimulatedCloudAccounts> m_cloudAccounts;
    std::shared_ptr<SimulatedDiagnosticsSessionService> m_diagnosticsSession;
    // Has to stay above the next two, which take it. m_kernelExtensionPolicy also needs
    // m_localAuthentication, declared further up.
    std::shared_ptr<SimulatedExtensionStore> m_extensionStore;
    std::shared_ptr<SimulatedKernelExtensionPolicy> m_kernelExtensionPolicy;
    std::shared_ptr<SimulatedExtensionApprovalClient> m_extensionApprovalClient;
    std::shared_ptr<SimulatedRestartService> m_restart;
    std::shared_ptr<SimulatedContactStore> m_contacts;
    std::shared_ptr<SimulatedBlockList> m_blockList;
    std::shared_ptr<SimulatedWindowServer> m_windowServer;
    std::shared_ptr<SimulatedSystemOverrides> m_systemOverrides;
    std::shared_ptr<SimulatedConfigurationProfiles> m_configurationProfiles;
    std::shared_ptr<SimulatedAssessmentService> m_assessment;
    std::shared_ptr<SimulatedExecutionPolicyService> m_executionPolicy;
    std::shared_ptr<SimulatedDiagnosticMessages> m_diagnosticMessages;
    // Like m_icons, m_pages, m_processInfo, m_identity and m_powerSources, it has no accessor and
    // is reached only through services().
    std::shared_ptr<SimulatedFileBookmarks> m_fileBookmarks;
    std::shared_ptr<SimulatedPhotoLibrary> m_photoLibrary;
    // The last member that the initializer list makes; those below are assigned in the
    // constructor's body.
    std::shared_ptr<SimulatedIntegrityProtection> m_integrityProtection;
    std::shared_ptr<SimulatedFileProviderService> m_fileProvider;
    std::shared_ptr<SimulatedAuthorizationDatabase> m_authorizationDatabase;
    std::shared_ptr<SimulatedUserAuthentication> m_userAuthentication;
    std::shared_ptr<SimulatedKeyBag> m_keyBag;
    std::shared_ptr<SimulatedLoginService> m_loginService;
    std::shared_ptr<SimulatedNetworkConfigurationStore> m_networkConfigurations;
    std::shared_ptr<SimulatedAdTracking> m_adTracking;
    std::shared_ptr<SimulatedProcessInfo> m_processInfo;
    // Declared below m_diskEncryption, which takes it. That works because both are assigned in the
    // constructor's body, this one first; to make m_diskEncryption in the initializer list, this
    // member would have to move above it and be made there too.
    std::shared_ptr<SimulatedTrustCircle> m_trustCircle;
    std::shared_ptr<SimulatedDeviceRegistry> m_deviceRegistry;
    std::shared_ptr<SimulatedUniformTypes> m_uniformTypes;
    std::shared_ptr<SimulatedSensitiveContentPreferences> m_sensitiveContent;
    // Stands behind two entries of services(), intelligenceReport and eligibility.
    std::shared_ptr<SimulatedIntelligenceReport> m_intelligenceReport;
    std::shared_ptr<SimulatedCloudSearchReport> m_cloudSearchReport;
    std::shared_ptr<SimulatedDiskManagement> m_diskManagement;
    std::shared_ptr<SimulatedFileSystemFacts> m_fileSystemFacts;
    std::shared_ptr<SimulatedIdentityService> m_identity;
    std::shared_ptr<SimulatedLoginLibrary> m_loginLibrary;
    std::shared_ptr<SimulatedRecoveryKeyStore> m_recoveryKeyStore;
    std::shared_ptr<SimulatedAnalyticsEvents> m_analyticsEvents;
    std::shared_ptr<SimulatedCloudIdentity> m_cloudIdentity;
    std::shared_ptr<SimulatedPowerSources> m_powerSources;
    // Members go in reverse order, so this one is released first. A release gives up only this
    // object's share: a service that an installed table still holds lives on.
    std::shared_ptr<SimulatedSavePanel> m_savePanel;
};

} // namespace Simulated
