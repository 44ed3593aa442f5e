/*
 * Builds a set of platform services over one machine directory, joins them to one another and
 * hands them out as one table. The constructor works in two passes: the initializer list makes
 * services that can be built without a notification center, then the body makes the three centers
 * and the remaining services, and gives late parts to earlier services through setters. services()
 * copies the pointers into a Platform::Services, and install() makes that table the current one.
 * Destruction first lets held calls go on, then closes the konsa service.
 */
#include "SimulatedPlatform.h"

#include "SimulatedActionLog.h"
#include "SimulatedAppLaunchService.h"
#include "SimulatedRevocableBookmarkService.h"
#include "SimulatedAdministrationLibrary.h"
#include "SimulatedAuthorizationServices.h"
#include "SimulatedDirectoryService.h"
#include "SimulatedLocalAuthentication.h"
#include "SimulatedPrompts.h"
#include "SimulatedClock.h"
#include "SimulatedDefaults.h"
#include "SimulatedDeviceFacts.h"
#include "SimulatedFeatureFlags.h"
#include "SimulatedIconService.h"
#include "SimulatedUniformTypes.h"
#include "SimulatedLocationService.h"
#include "SimulatedKonsaService.h"
#include "SimulatedNotificationCenter.h"
#include "SimulatedPrivacyDisclosure.h"
#include "SimulatedWorkspace.h"
#include "SimulatedAccessorySecuritySettings.h"
#include "SimulatedDiskEncryptionService.h"
#include "SimulatedHardenedModeManager.h"
#include "SimulatedPlatformPages.h"
#include "SimulatedDeviceLocatingService.h"
#include "SimulatedTelephonyCapabilities.h"
#include "SimulatedDiagnosticsSubmission.h"
#include "SimulatedVoiceAssistantSettings.h"
#include "SimulatedAccessibilityAudioDonation.h"
#include "SimulatedCloudAccounts.h"
#include "SimulatedDiagnosticsSessionService.h"
#include "SimulatedExtensionApprovalClient.h"
#include "SimulatedExtensionStore.h"
#include "SimulatedKernelExtensionPolicy.h"
#include "SimulatedRestartService.h"
#include "SimulatedBlockList.h"
#include "SimulatedContactStore.h"
#include "SimulatedWindowServer.h"
#include "SimulatedSystemOverrides.h"
#include "SimulatedConfigurationProfiles.h"
#include "SimulatedAssessmentService.h"
#include "SimulatedExecutionPolicyService.h"
#include "SimulatedDiagnosticMessages.h"
#include "SimulatedFileBookmarks.h"
#include "SimulatedPhotoLibrary.h"
#include "SimulatedIntegrityProtection.h"
#include "SimulatedFileProviderService.h"
#include "SimulatedAuthorizationDatabase.h"
#include "SimulatedKeyBag.h"
#include "SimulatedLoginService.h"
#include "SimulatedUserAuthentication.h"
#include "SimulatedNetworkConfigurationStore.h"
#include "SimulatedAdTracking.h"
#include "SimulatedCloudSearchReport.h"
#include "SimulatedIntelligenceReport.h"
#include "SimulatedSensitiveContentPreferences.h"
#include "SimulatedProcessInfo.h"
#include "SimulatedTrustCircle.h"
#include "SimulatedDeviceRegistry.h"
#include "SimulatedDiskManagement.h"
#include "SimulatedFileSystemFacts.h"
#include "SimulatedIdentityService.h"
#include "SimulatedCloudIdentity.h"
#include "SimulatedLoginLibrary.h"
#include "SimulatedRecoveryKeyStore.h"
#include "SimulatedAnalyticsEvents.h"
#include "SimulatedPowerSources.h"
#include "SimulatedSavePanel.h"
#include "SimulatedVolumeRecovery.h"

namespace Simulated {

// Members are initialized in the order the header declares them, whatever the order of this list,
// so a service can take only members declared above it. m_actions is ready when m_workspace takes
// it, and m_workspace when m_icons does. The three notification centers are not named in the list,
// so they are null until the body sets them; a service whose constructor takes one has to be made
// in the body.
SimulatedPlatform::SimulatedPlatform(const QString& machineDir, Options options)
    : m_openMachine(machineDir)
    , m_machine(machineDir)
    , m_clock(std::make_shared<SimulatedClock>(options.manualClock))
    , m_defaults(std::make_shared<SimulatedDefaults>(m_machine))
    , m_featureFlags(std::make_shared<SimulatedFeatureFlags>(m_machine))
    , m_deviceFacts(std::make_shared<SimulatedDeviceFacts>(m_machine))
    , m_actions(std::make_shared<SimulatedActionLog>(m_machine))
    , m_workspace(std::make_shared<SimulatedWorkspace>(m_machine, m_actions))
    , m_icons(std::make_shared<SimulatedIconService>(m_workspace))
    , m_location(std::make_shared<SimulatedLocationService>(m_machine, m_clock))
    , m_volumeRecovery(std::make_shared<SimulatedVolumeRecovery>(m_machine))
    , m_directory(std::make_shared<SimulatedDirectoryService>(m_machine, m_volumeRecovery))
    , m_prompts(std::make_shared<SimulatedPrompts>())
    , m_administration(std::make_shared<SimulatedAdministrationLibrary>(m_directory, m_prompts, m_defaults, m_deviceFacts))
    , m_authorization(std::make_shared<SimulatedAuthorizationServices>(m_directory))
    , m_localAuthentication(std::make_shared<SimulatedLocalAuthentication>(m_directory, m_deviceFacts, m_prompts))
    , m_privacyDisclosure(std::make_shared<SimulatedPrivacyDisclosure>(m_actions))
    , m_appLaunch(std::make_shared<SimulatedAppLaunchService>(m_workspace, m_actions))
    , m_deviceLocating(std::make_shared<SimulatedDeviceLocatingService>(m_machine))
    , m_telephony(std::make_shared<SimulatedTelephonyCapabilities>(m_deviceFacts))
    , m_diagnosticsSubmission(std::make_shared<SimulatedDiagnosticsSubmission>(m_defaults))
    , m_voiceAssistantSettings(std::make_shared<SimulatedVoiceAssistantSettings>(m_machine))
    , m_cloudAccounts(std::make_shared<SimulatedCloudAccounts>(m_machine))
    , m_diagnosticsSession(std::make_shared<SimulatedDiagnosticsSessionService>(m_machine, m_actions, m_icons))
    , m_extensionStore(std::make_shared<SimulatedExtensionStore>(m_machine))
    , m_kernelExtensionPolicy(std::make_shared<SimulatedKernelExtensionPolicy>(m_extensionStore, m_localAuthentication))
    , m_extensionApprovalClient(std::make_shared<SimulatedExtensionApprovalClient>(m_extensionStore))
    , m_restart(std::make_shared<SimulatedRestartService>(m_actions))
    , m_windowServer(std::make_shared<SimulatedWindowServer>(m_machine))
    , m_systemOverrides(std::make_shared<SimulatedSystemOverrides>(m_machine))
    , m_integrityProtection(std::make_shared<SimulatedIntegrityProtection>(m_machine))
{
    // Opening a machine changes nothing in it: only seeding makes its folders and sets its mode.
    m_systemCenter = std::make_shared<SimulatedNotificationCenter>(m_machine.systemJournal());
    // m_bookmarks, m_configurationProfiles and m_adTracking are given this center and not the
    // system one, so a test that imitates an outside change has to post on the matching center.
    m_distributedCenter =
        std::make_shared<SimulatedNotificationCenter>(m_machine.distributedJournal());
    // Made without a journal, unlike the other two. The services that take it (m_audioDonation,
    // m_blockList, m_sensitiveContent) take the system center as well.
    m_localCenter = std::make_shared<SimulatedNotificationCenter>();
    // m_directory comes from the initializer list, when no center existed, so it gets the system
    // center through a setter. Moved above the line that makes m_systemCenter, this call would
    // pass a null pointer.
    m_directory->setSystemCenter(m_systemCenter);
    // The callback keeps only a weak reference, so m_volumeRecovery does not prolong the center's
    // life through it, even when a service that was given m_volumeRecovery lives longer than the
    // platform.
    m_volumeRecovery->setAnnouncer([center = std::weak_ptr<SimulatedNotificationCenter>(m_systemCenter)] {
        // lock() gives null once the last owner of the center is gone; the announcement is then
        // dropped.
        if (const auto systemCenter = center.lock())
            systemCenter->post(Platform::DiskEncryptionService::kVolumeChangedNotification);
    });
    // From here on the order of the statements counts, not the order of declaration: a service is
    // made after the ones it is given. A line moved above one of its arguments still compiles and
    // passes a null pointer.
    m_konsa = std::make_shared<SimulatedKonsaService>(m_machine, m_workspace, m_systemCenter);
    m_bookmarks = std::make_shared<SimulatedRevocableBookmarkService>(m_machine, m_actions, m_distributedCenter);
    m_accessorySecurity = std::make_shared<SimulatedAccessorySecuritySettings>(m_machine, m_systemCenter);
    m_trustCircle = std::make_shared<SimulatedTrustCircle>(m_machine);
    // Needs m_trustCircle from the line above. It also gets the m_volumeRecovery that m_directory
    // was given, so both work with one recovery object, and a volume change announced by it
    // reaches the system center through the callback set above.
    m_diskEncryption = std::make_shared<SimulatedDiskEncryptionService>(m_machine, m_directory, m_trustCircle, m_clock,
                                                                        m_volumeRecovery, m_systemCenter);
    m_hardenedMode = std::make_shared<SimulatedHardenedModeManager>(m_machine, m_actions, m_deviceFacts, m_directory);
    // Knows only the accessory security page so far; the other two pages are joined further down,
    // once their objects exist.
    m_pages = std::make_shared<SimulatedPlatformPages>(m_accessorySecurity);
    m_audioDonation = std::make_shared<SimulatedAccessibilityAudioDonation>(m_machine, m_systemCenter, m_localCenter);
    m_contacts = std::make_shared<SimulatedContactStore>(m_machine);
    // Takes the contact store made just above, the same object that services() hands out as
    // contacts.
    m_blockList = std::make_shared<SimulatedBlockList>(m_machine, m_contacts, m_systemCenter, m_localCenter);
    m_assessment = std::make_shared<SimulatedAssessmentService>(m_machine, m_systemCenter);
    m_executionPolicy = std::make_shared<SimulatedExecutionPolicyService>(m_machine, m_actions);
    // m_administration was made before these two existed, so they are joined afterwards.
    // setSettingsStores and setUserAccounts below do the same for other parts. All three calls run
    // before the constructor returns, so no caller of services() gets a library that is only
    // partly joined.
    m_administration->setAppPolicy(m_assessment, m_executionPolicy);
    m_configurationProfiles = std::make_shared<SimulatedConfigurationProfiles>(m_machine, m_distributedCenter);
    m_diagnosticMessages = std::make_shared<SimulatedDiagnosticMessages>(m_machine);
    m_fileBookmarks = std::make_shared<SimulatedFileBookmarks>();
    m_photoLibrary = std::make_shared<SimulatedPhotoLibrary>(m_machine, m_actions, m_systemCenter);
    m_fileProvider = std::make_shared<SimulatedFileProviderService>(m_machine, m_systemCenter);
    m_authorizationDatabase = std::make_shared<SimulatedAuthorizationDatabase>(m_machine);
    m_userAuthentication = std::make_shared<SimulatedUserAuthentication>(m_machine);
    // The authorization service and, on the next line, the administration library get the same
    // database object, so neither works on a database of its own.
    m_authorization->setDatabase(m_authorizationDatabase);
    m_administration->setSettingsStores(m_authorizationDatabase, m_userAuthentication);
    m_keyBag = std::make_shared<SimulatedKeyBag>(m_machine);
    m_loginService = std::make_shared<SimulatedLoginService>(m_actions);
    m_networkConfigurations = std::make_shared<SimulatedNetworkConfigurationStore>(m_machine, m_systemCenter);
    m_adTracking = std::make_shared<SimulatedAdTracking>(m_machine, m_distributedCenter);
    m_processInfo = std::make_shared<SimulatedProcessInfo>(m_deviceFacts, m_directory);
    m_deviceRegistry = std::make_shared<SimulatedDeviceRegistry>(m_machine);
    m_uniformTypes = std::make_shared<SimulatedUniformTypes>(m_machine);
    m_sensitiveContent = std::make_shared<SimulatedSensitiveContentPreferences>(m_machine, m_systemCenter, m_localCenter);
    m_intelligenceReport = std::make_shared<SimulatedIntelligenceReport>(m_machine);
    m_cloudSearchReport = std::make_shared<SimulatedCloudSearchReport>(m_machine);
    // Before this call and the next, page() answers these two names with nothing, because it
    // checks both pointers.
    m_pages->setSensitiveContent(m_sensitiveContent);
    m_pages->setCloudSearchReport(m_cloudSearchReport);
    // The directory was already a constructor argument of m_administration; here the same object
    // is given again in the role of the user accounts.
    m_administration->setUserAccounts(m_directory);
    // Has to come after m_diskEncryption is made. Both are given the same m_directory.
    m_diskManagement = std::make_shared<SimulatedDiskManagement>(m_machine, m_diskEncryption, m_directory);
    m_fileSystemFacts = std::make_shared<SimulatedFileSystemFacts>(m_machine);
    m_identity = std::make_shared<SimulatedIdentityService>(m_directory);
    m_loginLibrary = std::make_shared<SimulatedLoginLibrary>(m_actions, m_directory);
    m_recoveryKeyStore = std::make_shared<SimulatedRecoveryKeyStore>(m_machine);
    m_analyticsEvents = std::make_shared<SimulatedAnalyticsEvents>(m_machine);
    m_cloudIdentity = std::make_shared<SimulatedCloudIdentity>(m_machine);
    m_powerSources = std::make_shared<SimulatedPowerSources>(m_deviceFacts);
    m_savePanel = std::make_shared<SimulatedSavePanel>();
}

SimulatedPlatform::~SimulatedPlatform()
{
    // A destructor's body runs before the members are destroyed, so the services are still there
    // to be called. The release comes before the close, so that the konsa service is not closed
    // while a test still holds one of its reads.
    releaseHeldCalls();
    // The installed services outlive the platform (Platform::install); the database's connection
    // does not, so that a process that ends leaves no journal beside it.
    m_konsa->close();
}

// The destructor runs this too, so after a test has called it the same releases run a second time.
void SimulatedPlatform::releaseHeldCalls()
{
    // The list is kept by hand. Four services release through their controls(), the other three
    // through a call of their own. A service that gains a hold needs its release added here, or a
    // thread held in it would go on waiting after the platform is gone.
    m_blockList->controls().releaseAll();
    m_administration->controls().releaseAll();
    m_contacts->controls().releaseAll();
    m_konsa->releaseHeldRead();
    m_fileProvider->controls().releaseAll();
    m_location->releaseStateReads();
    m_windowServer->releaseHeldWrite();
}

// Copies pointers, not services: two calls give two tables over the same objects, so what a test
// changes through an accessor is what users of the table meet. m_volumeRecovery, m_prompts,
// m_extensionStore, m_authorizationDatabase and m_userAuthentication have no entry of their own;
// they take effect through the services that were given them.
Platform::Services SimulatedPlatform::services() const
{
    Platform::Services s;
    s.defaults = m_defaults;
    s.featureFlags = m_featureFlags;
    s.deviceFacts = m_deviceFacts;
    s.systemCenter = m_systemCenter;
    s.distributedCenter = m_distributedCenter;
    s.localCenter = m_localCenter;
    s.workspace = m_workspace;
    s.icons = m_icons;
    s.clock = m_clock;
    s.actions = m_actions;
    s.location = m_location;
    s.konsa = m_konsa;
    s.directory = m_directory;
    s.administration = m_administration;
    s.authorization = m_authorization;
    s.localAuthentication = m_localAuthentication;
    s.privacyDisclosure = m_privacyDisclosure;
    s.appLaunch = m_appLaunch;
    s.bookmarks = m_bookmarks;
    s.accessorySecurity = m_accessorySecurity;
    s.diskEncryption = m_diskEncryption;
    s.hardenedMode = m_hardenedMode;
    s.pages = m_pages;
    s.deviceLocating = m_deviceLocating;
    s.telephony = m_telephony;
    s.diagnosticsSubmission = m_diagnosticsSubmission;
    // The same object as the entry above: the submission library and the preference writer share
    // their state.
    s.diagnosticsPreferenceWriter = m_diagnosticsSubmission;
    s.voiceAssistantSettings = m_voiceAssistantSettings;
    s.audioDonation = m_audioDonation;
    // m_cloudAccounts fills three entries: this one, the next and cloudDataProtection at the end
    // of the table. Replacing it in only one of them would leave the three working on different
    // accounts.
    s.accountStore = m_cloudAccounts;
    s.accountAuthentication = m_cloudAccounts;
    s.diagnosticsSession = m_diagnosticsSession;
    s.kernelExtensionPolicy = m_kernelExtensionPolicy;
    s.extensionApprovalClient = m_extensionApprovalClient;
    s.restart = m_restart;
    s.blockList = m_blockList;
    s.contacts = m_contacts;
    s.windowServer = m_windowServer;
    s.systemOverrides = m_systemOverrides;
    s.configurationProfiles = m_configurationProfiles;
    s.assessment = m_assessment;
    s.executionPolicy = m_executionPolicy;
    s.diagnosticMessages = m_diagnosticMessages;
    s.fileBookmarks = m_fileBookmarks;
    s.photoLibrary = m_photoLibrary;
    s.integrityProtection = m_integrityProtection;
    s.fileProvider = m_fileProvider;
    s.keyBag = m_keyBag;
    s.loginService = m_loginService;
    s.networkConfigurations = m_networkConfigurations;
    s.adTracking = m_adTracking;
    s.processInfo = m_processInfo;
    s.trustCircle = m_trustCircle;
    s.deviceRegistry = m_deviceRegistry;
    s.uniformTypes = m_uniformTypes;
    s.sensitiveContent = m_sensitiveContent;
    s.intelligenceReport = m_intelligenceReport;
    // The report's object answers for eligibility too, so one test control serves both entries.
    s.eligibility = m_intelligenceReport;
    s.cloudSearchReport = m_cloudSearchReport;
    s.diskManagement = m_diskManagement;
    s.fileSystemFacts = m_fileSystemFacts;
    s.identity = m_identity;
    s.loginLibrary = m_loginLibrary;
    s.recoveryKeyStore = m_recoveryKeyStore;
    s.analyticsEvents = m_analyticsEvents;
    s.cloudIdentity = m_cloudIdentity;
    s.powerSources = m_powerSources;
    s.savePanel = m_savePanel;
    s.cloudDataProtection = m_cloudAccounts;
    return s;
}

void SimulatedPlatform::install()
{
    // The table is built afresh for this call and carries its own shares in the services, which is
    // how they can outlive this object.
    Platform::install(services());
}

} // namespace Simulated
