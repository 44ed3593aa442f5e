/*
 * Seeds a directory with a simulated machine: the demo content, none, or a generated load of apps
 * and consent records. seed() refuses an unusable path, an existing machine or a directory that is
 * not empty, then has seedContent create the machine and fill its stores in a fixed order,
 * stopping at the first failure. The marker is written after everything else, and a failure up to
 * that point leads to removal of what was made. Passwords made up on the way are held until the
 * marker is written, then printed and wiped.
 */
#include "DemoMachine.h"
#include "DemoMachineSystemServices.h"
#include "DemoMachineLocationClients.h"

#include "DemoMachineSecurity.h"
#include "DemoMachineDiskEncryption.h"
#include "DemoMachineAnalytics.h"
#include "DemoMachinePhotos.h"
#include "DemoMachineHardenedMode.h"
#include "DemoMachineAdvanced.h"
#include "DemoMachineLocalNetwork.h"
#include "DemoMachineLocationReport.h"
#include "DemoMachineReports.h"
#include "DemoMachineDevices.h"
#include "DemoMachinePairing.h"

#include "DemoMachineBlockList.h"
#include "DemoMachineConsentPanes.h"
#include "DemoMachineFilesAndFolders.h"
#include "MachineFile.h"
#include "SimulatedDeviceFacts.h"
#include "SimulatedDirectoryService.h"
#include "SimulatedFeatureFlags.h"
#include "SimulatedKonsaService.h"
#include "SimulatedPlatform.h"
#include "SimulatedWorkspace.h"

#include "Platform/SafeText.h"
#include "Platform/Secret.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <utility>
#include <vector>

namespace Simulated::DemoMachine {

// seedDemoRecords names these apps by literal identifier and asks the workspace for the paths of
// two of them, so an identifier changed here has to change there too. running decides whether
// seedContent launches the app after installing it.
const std::vector<DemoApp>& demoApps()
{
    static const std::vector<DemoApp> apps{
        {"com.orvane.Fotalia", "Stillroom", false},
        {"com.orvane.Kalendo", "Kalendo", false},
        {"com.orvane.Linewright", "Linewright", true},
        {"com.orvane.Notiva", "Notiva", false},
        {"com.brightcast.studio", "Brightcast Studio", false},
        {"com.chatterly.desktop", "Chatterly", true},
        {"com.codelane.ide", "Codelane", false},
        {"com.framewise.editor", "Framewise", false},
        {"com.ledgerly.finance", "Ledgerly", false},
        {"com.meetly.client", "Meetly", true},
        {"com.scribbla.app", "Scribbla", false},
        {"com.tunebox.player", "Tunebox", false},
        {"com.voxa.recorder", "Voxa Recorder", false},
        {"com.zapshot.capture", "Zapshot", false},
    };
    return apps;
}

namespace {

// Writes the three flags for every content, as true for the demo and as false otherwise. The &&
// chain stops at the first failed write, so error keeps that one's reason.
bool seedFlags(SimulatedFeatureFlags& flags, bool demo, QString* error)
{
    // The pane's newer layout and the features the demo shows.
    return flags.setEnabled(QStringLiteral("SentivaPref"), QStringLiteral("Vyndo"), demo, error)
           && flags.setEnabled(QStringLiteral("Basiva"), QStringLiteral("BasivaPasteboardVerification"), demo, error)
           && flags.setEnabled(QStringLiteral("Telvaro"), QStringLiteral("Ruvello"), demo, error);
}

// A password for a demo user: the one given in ZEMVAR_DEMO_PASSWORD, or a new random one.
QByteArray demoPassword(bool* generated)
{
    // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
    // either case leads to a generated password.
    QByteArray password = qgetenv("ZEMVAR_DEMO_PASSWORD");
    *generated = password.isEmpty();
    if (!*generated)
        return password;
    // Leaves out i, l, o, 0 and 1, which are easily misread when a printed password is typed in.
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
    // Makes three groups of four characters joined by dashes, 14 in all. The array's size is 32
    // with its terminating null, so bounded(31) picks an index from 0 to 30 and cannot reach the
    // terminator.
    for (int group = 0; group < 3; ++group) {
        if (group > 0)
            password.append('-');
        for (int i = 0; i < 4; ++i)
            password.append(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    }
    return password;
}

// The passwords made up for the demo users, printed once the whole machine is there: a seed
// that fails has no users to sign in as.
class MadeUpPasswords {
public:
    MadeUpPasswords() = default;
    MadeUpPasswords(const MadeUpPasswords&) = delete;
    MadeUpPasswords& operator=(const MadeUpPasswords&) = delete;
    ~MadeUpPasswords()
    {
        // Bound by reference so that the stored bytes are wiped and not a copy. This runs after a
        // failed seed too, where nothing was printed.
        for (auto& [user, password] : m_passwords)
            Platform::wipe(password);
    }
    void keep(const DemoUser& user, const QByteArray& password)
    {
        // seedUsers wipes its own array right after this call, and a plain QByteArray copy could
        // share those bytes. The user is kept by address, which holds because demoUsers() returns
        // a static list.
        m_passwords.push_back({&user, Platform::copySecret(password)});
    }
    void print() const
    {
        for (const auto& [user, password] : m_passwords)
            std::fprintf(stderr, "demo machine: %s user %s has the password %s\n",
                         user->administrator ? "administrator" : "standard", user->name, password.constData());
    }

private:
    std::vector<std::pair<const DemoUser*, QByteArray>> m_passwords;
};

// One administrator and one standard user, with the passwords that were made up kept to be said.
bool seedUsers(SimulatedDirectoryService& directory, MadeUpPasswords& madeUp, QString* error)
{
    // demoPassword runs once per user: a password from the environment is the same for all of
    // them, while generated ones are drawn separately.
    for (const DemoUser& user : demoUsers()) {
        bool generated = false;
        QByteArray password = demoPassword(&generated);
        const QString name = QString::fromLatin1(user.name);
        const bool added = directory.addUser(name, QString::fromLatin1(user.fullName), password, user.administrator, error);
        if (added && generated)
            madeUp.keep(user, password);
        // Wiped before the result is tested, so a failed addUser takes this path too, and after
        // keep, which needs the password intact.
        Platform::wipe(password);
        if (!added)
            return false;
        // The administrator set the computer up, so holds the disk's first secure token.
        if (user.administrator
            && !directory.setFlag(name, SimulatedDirectoryService::kSecureTokenFlag, true, error))
            return false;
    }
    return true;
}

using Record = SimulatedKonsaService::StoredRecord;

Record byBundle(const char* service, const char* bundleIdentifier, int value, bool managed = false)
{
    return Record::make(QString::fromLatin1(service),
                        {QString::fromLatin1(bundleIdentifier), Platform::kKonsaIdentityBundleIdentifier}, value, managed);
}

Record byPath(const char* service, const QString& path, int value, bool managed = false)
{
    return Record::make(QString::fromLatin1(service), {path, Platform::kKonsaIdentityPath}, value, managed);
}

// The subject is the app that controls and the indirect object the app it acts on:
// automation("com.codelane.ide", "com.orvane.Linewright", full) lets Codelane control Linewright.
Record automation(const char* controller, const char* controlled, int value)
{
    Record record = byBundle("kKonsaServiceOrvaneEvents", controller, value);
    record.indirectObject = Platform::KonsaIdentity{QString::fromLatin1(controlled), Platform::kKonsaIdentityBundleIdentifier};
    return record;
}

// Consent records of the demo apps: most services, some grants managed by a profile, some
// addressed by path.
bool seedDemoRecords(SimulatedPlatform& platform, QString* error)
{
    constexpr int none = Platform::kKonsaAuthorizationNone;
    constexpr int full = Platform::kKonsaAuthorizationFull;
    constexpr int limited = Platform::kKonsaAuthorizationLimited;
    constexpr int addOnly = Platform::kKonsaAuthorizationAddOnly;
    // These look-ups need the apps installed already, so seedContent must install them before it
    // writes the records.
    const QString linewright = platform.workspace().applicationPath(QStringLiteral("com.orvane.Linewright"));
    const QString voxa = platform.workspace().applicationPath(QStringLiteral("com.voxa.recorder"));
    const QList<Record> records{
        byBundle("kKonsaServiceCamera", "com.meetly.client", full),
        byBundle("kKonsaServiceCamera", "com.chatterly.desktop", full),
        byBundle("kKonsaServiceCamera", "com.brightcast.studio", none),
        byBundle("kKonsaServiceMicrophone", "com.meetly.client", full),
        byBundle("kKonsaServiceMicrophone", "com.chatterly.desktop", full),
        byPath("kKonsaServiceMicrophone", voxa, full),
        byBundle("kKonsaServiceMicrophone", "com.brightcast.studio", full, true),
        byBundle("kKonsaServiceAccessibility", "com.codelane.ide", full),
        byPath("kKonsaServiceAccessibility", linewright, full),
        byBundle("kKonsaServiceAccessibility", "com.zapshot.capture", none),
        byBundle("kKonsaServicePostEvent", "com.framewise.editor", full),
        byBundle("kKonsaServiceScreenCapture", "com.zapshot.capture", full),
        byBundle("kKonsaServiceScreenCapture", "com.meetly.client", full, true),
        byBundle("kKonsaServiceAudioCapture", "com.brightcast.studio", full),
        byBundle("kKonsaServiceSystemPolicyDesktopFolder", "com.scribbla.app", full),
        byBundle("kKonsaServiceSystemPolicyDocumentsFolder", "com.scribbla.app", full),
        byBundle("kKonsaServiceSystemPolicyDocumentsFolder", "com.ledgerly.finance", full),
        byBundle("kKonsaServiceSystemPolicyDownloadsFolder", "com.chatterly.desktop", full),
        byPath("kKonsaServiceSystemPolicyAllFiles", linewright, full),
        byBundle("kKonsaServiceSystemPolicyAllFiles", "com.codelane.ide", full, true),
        automation("com.codelane.ide", "com.orvane.Linewright", full),
        automation("com.scribbla.app", "com.orvane.Notiva", full),
        automation("com.scribbla.app", "com.orvane.Fotalia", none),
        byBundle("kKonsaServiceDeveloperTool", "com.orvane.Linewright", full),
        byBundle("kKonsaServiceDeveloperTool", "com.codelane.ide", full),
        byBundle("kKonsaServicePhotos", "com.framewise.editor", full),
        byBundle("kKonsaServicePhotos", "com.chatterly.desktop", limited),
        byBundle("kKonsaServicePhotosAdd", "com.zapshot.capture", addOnly),
        byBundle("kKonsaServicePhotosAdd", "com.meetly.client", full),
        byBundle("kKonsaServiceCalendar", "com.meetly.client", full),
        byBundle("kKonsaServiceCalendar", "com.orvane.Notiva", full),
        byBundle("kKonsaServiceCalendar", "com.ledgerly.finance", none, true),
        byBundle("kKonsaServicePasteboard", "com.orvane.Notiva", full),
        byBundle("kKonsaServicePasteboard", "com.scribbla.app", none),
        byBundle("kKonsaServiceMediaLibrary", "com.tunebox.player", full),
    };
    // All records go in one call, whose failure is told by a status and not through error, so the
    // reason is fetched from lastError().
    if (platform.konsa().putAll(records) != SimulatedKonsaService::WriteResult::Done) {
        *error = QStringLiteral("cannot write the consent records: %1").arg(platform.konsa().lastError());
        return false;
    }
    return true;
}

// Four services for every generated app: three by bundle identifier, every fourth app by path.
bool seedLargeRecords(SimulatedPlatform& platform, const QList<QPair<QString, QString>>& apps, QString* error)
{
    static const char* const services[] = {"kKonsaServiceCamera", "kKonsaServiceMicrophone",
                                           "kKonsaServiceSystemPolicyDesktopFolder", "kKonsaServiceAccessibility"};
    QList<Record> records;
    records.reserve(apps.size() * 4);
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const auto& [bundleIdentifier, path] = apps.at(i);
        for (int s = 0; s < 4; ++s) {
            Record record;
            record.service = QString::fromLatin1(services[s]);
            // Apps 3, 7, 11 and so on are addressed by path, in all four of their records.
            record.subject = i % 4 == 3 ? Platform::KonsaIdentity{path, Platform::kKonsaIdentityPath}
                                        : Platform::KonsaIdentity{bundleIdentifier, Platform::kKonsaIdentityBundleIdentifier};
            // Adding the service index spreads the None values: app 0 has one for its first
            // service, app 4 for its second, and app 1 has none. Ten apps give 8 among their 40
            // records.
            record.value = (i + s) % 5 == 0 ? Platform::kKonsaAuthorizationNone : Platform::kKonsaAuthorizationFull;
            // A multiple of 50 is also a multiple of 5, so each managed record here holds None;
            // app 49 with its second service is one (49 + 1 = 50).
            record.managed = (i + s) % 50 == 0;
            record.attributedPath = path;
            records.append(record);
        }
    }
    if (platform.konsa().putAll(records) != SimulatedKonsaService::WriteResult::Done) {
        *error = QStringLiteral("cannot write the consent records: %1").arg(platform.konsa().lastError());
        return false;
    }
    return true;
}

} // namespace

const std::vector<DemoUser>& demoUsers()
{
    static const std::vector<DemoUser> users{
        {"morgan", "Morgan Lee", true},
        {"sam", "Sam Rivera", false},
    };
    return users;
}

namespace {

// Fills the machine but writes no marker and removes nothing; on false, seed() does the removal.
// The region and the flags are set for all contents, so an empty machine has those too.
bool seedContent(const Machine& machine, const SeedOptions& options, MadeUpPasswords& madeUp, QString* error)
{
    QString reason;
    if (!machine.create(&reason)) {
        *error = QStringLiteral("cannot create a machine in %1: %2").arg(machine.root(), reason);
        return false;
    }
    SimulatedPlatform platform(machine.root());
    // Each step stops the seed at its first failure, which names the file and the reason.
    if (!platform.deviceFacts().setFact(QStringLiteral("RegionCode"), QStringLiteral("US"), error)
        || !seedFlags(platform.featureFlags(), options.content == Content::Demo, error))
        return false;
    // Set before seedUsers, so that the demo passwords are hashed at the chosen cost. For
    // Interactive the call is skipped and no cost is set.
    if (options.passwordHashCost != PasswordHashes::Cost::Interactive
        && !platform.directory().setPasswordHashCost(options.passwordHashCost, error))
        return false;

    switch (options.content) {
    case Content::Empty:
        break;
    case Content::Demo:
        if (!seedUsers(platform.directory(), madeUp, error))
            return false;
        for (const DemoApp& app : demoApps()) {
            const QString id = QString::fromLatin1(app.bundleIdentifier);
            QString reason;
            // An empty installed path is the sign of failure here, and the workspace's reason is
            // wrapped with the app's identifier. Apps marked running are launched only after their
            // install.
            if (platform.workspace().installApplication(id, QString::fromLatin1(app.name), &reason).isEmpty()) {
                *error = QStringLiteral("cannot install %1: %2").arg(id, reason);
                return false;
            }
            if (app.running && !platform.workspace().launchApplication(id, error))
                return false;
        }
        if (!seedLocationClients(platform, error))
            return false;
        if (!seedDemoRecords(platform, error) || !seedSystemServices(platform, error))
            return false;
        if (!seedSecurity(platform, error))
            return false;
        if (!seedAnalytics(platform, error))
            return false;
        if (!seedContactsAndBlockList(platform, error))
            return false;
        if (!seedConsentPaneSettings(platform, error))
            return false;
        if (!seedPhotosAndCalendars(platform, error))
            return false;
        if (!seedHardenedMode(platform, error))
            return false;
        if (!seedFilesAndFolders(platform, error))
            return false;
        if (!seedAdvancedSettings(platform, error))
            return false;
        if (!seedLocalNetworkAndAdvertising(platform, error))
            return false;
        if (!seedDiskEncryption(platform, error))
            return false;
        if (!seedLocationAccessReport(platform, error))
            return false;
        if (!seedDeviceRegistry(platform, error))
            return false;
        if (!seedPairing(platform, error))
            return false;
        if (!seedReports(platform, error))
            return false;
        break;
    case Content::Large: {
        QList<SimulatedWorkspace::NewApplication> generated;
        generated.reserve(options.largeAppCount);
        for (int i = 0; i < options.largeAppCount; ++i) {
            // Pads the number to five digits, so 42 gives com.generated.app00042 and App 00042,
            // and text order matches number order up to 99999.
            const QString number = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
            generated.append({QStringLiteral("com.generated.app") + number, QStringLiteral("App ") + number});
        }
        // One change of the machine's app index for all of them.
        QString reason;
        const std::optional<QStringList> paths = platform.workspace().installApplications(generated, &reason);
        if (!paths) {
            *error = QStringLiteral("cannot install the generated apps: %1").arg(reason);
            return false;
        }
        QList<QPair<QString, QString>> apps;
        apps.reserve(generated.size());
        // Pairs by position, so it relies on the workspace returning one path per requested app,
        // in the same order.
        for (qsizetype i = 0; i < generated.size(); ++i)
            apps.append({generated.at(i).bundleIdentifier, paths->at(i)});
        if (!seedLargeRecords(platform, apps, error))
            return false;
        break;
    }
    }
    // Every machine starts with an app index that describes its apps folder, so that no
    // process's first look-up has to write one.
    platform.workspace().installedApplications();
    return true;
}

// The outermost of the folders that are missing on the way to the path, the path itself
// included: what making the path makes. Empty when the path exists.
QString outermostMissing(const QString& path)
{
    QString missing;
    // Climbs from the path until something exists: with only /srv present, /srv/a/b gives /srv/a.
    // A dangling link reports that it does not exist, so the isSymLink test stops the climb there
    // and the link is not counted as missing.
    for (QFileInfo at(QFileInfo(path).absoluteFilePath()); !at.exists() && !at.isSymLink(); at = QFileInfo(at.path())) {
        missing = at.filePath();
        // The root is its own parent, so without this a missing root would loop forever.
        if (at.isRoot())
            break;
    }
    return missing;
}

// Removes what a seed that failed made: the directory and the folders above it that the seed
// made, else everything in the directory (it was empty).
void removeSeeded(const Machine& machine, const QString& made)
{
    QDir root(machine.root());
    // made is the outermost folder that was missing beforehand, so removing it also takes the
    // machine's directory. When made is empty the directory existed already; it stays, and only
    // its entries go.
    if (!made.isEmpty()) {
        QDir(made).removeRecursively();
        return;
    }
    // Hidden and System bring in dot files and broken links, which a plain listing leaves out.
    const QDir::Filters anything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QFileInfo& entry : root.entryInfoList(anything)) {
        // A link to a folder is removed as a link, because descending through it would delete
        // files outside the machine.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace

// Returns true only when the content and the marker are both written. The checks run before
// anything is created, so a refusal leaves the directory as it was; a failure after them goes
// through removeSeeded.
bool seed(const Machine& machine, const SeedOptions& options, QString* error)
{
    // A path the machine's stores cannot use is said before anything is made.
    QString unusable;
    // The message isValidIdentifier gives is replaced by the one below, and the database path is
    // examined only when the text is well formed. The error shows the path escaped, since it may
    // hold control characters.
    if (!Platform::SafeText::isValidIdentifier(machine.root(), u"path", &unusable))
        unusable = QStringLiteral("its path holds a control character or is not well-formed text");
    else
        unusable = SimulatedKonsaService::unusablePath(machine.konsaDatabase());
    if (!unusable.isEmpty()) {
        *error = QStringLiteral("cannot seed a machine in %1: %2").arg(Platform::SafeText::escaped(machine.root()), unusable);
        return false;
    }
    if (machine.exists()) {
        *error = QStringLiteral("%1 already holds a machine").arg(machine.root());
        return false;
    }
    // Never beside someone's own files, nor in a directory that cannot be looked into.
    const QFileInfo root(machine.root());
    if (root.exists()) {
        // A folder that cannot be listed is not taken for an empty one.
        std::optional<QStringList> entries;
        // entries stays unset when the path is a plain file, which the next test then refuses
        // along with a folder that has entries. A linked folder is listed through its target.
        if (root.isDir() && !(entries = MachineFile::list(root.isSymLink() ? root.symLinkTarget() : machine.root(), error)))
            return false;
        if (!entries || !entries->isEmpty()) {
            *error = QStringLiteral("%1 is not an empty directory: a machine is seeded only into a new or empty one").arg(machine.root());
            return false;
        }
    }
    // Has to be worked out before seedContent creates the directory; afterwards nothing would be
    // missing, and the clean-up could not tell new folders from old ones.
    const QString made = outermostMissing(machine.root());
    // The marker goes last: a machine is opened only once all of it is there.
    MadeUpPasswords madeUp;
    // The || skips the marker when the content failed, and either failure leads to the same
    // clean-up.
    if (!seedContent(machine, options, madeUp, error) || !machine.writeMarker(error)) {
        removeSeeded(machine, made);
        return false;
    }
    madeUp.print();
    return true;
}

} // namespace Simulated::DemoMachine
