/*
 * Registers two file-provider domains, then writes consent records aimed at one of them, then adds
 * bookmarks for two apps. Each stage starts only when the one before it succeeded. The drive
 * domain's identifier is shared between the registration and the records, which is what ties the
 * grants to a registered domain.
 */
#include "DemoMachineFilesAndFolders.h"

#include "SimulatedFileProviderService.h"
#include "SimulatedKonsaService.h"
#include "SimulatedPlatform.h"
#include "SimulatedRevocableBookmarkService.h"

namespace Simulated::DemoMachine {

namespace {
const QString kDriveDomain = QStringLiteral("com.orvane.Nimbara.drive");
const QString kArchiveDomain = QStringLiteral("com.stowly.sync.archive");
} // namespace

bool seedFilesAndFolders(SimulatedPlatform& platform, QString* error)
{
    if (!platform.fileProvider().addDomain(kDriveDomain, QStringLiteral("Nimbara Drive"), error)
        || !platform.fileProvider().addDomain(kArchiveDomain, QStringLiteral("Stowly — Archive"), error))
        return false;

    using Stored = SimulatedKonsaService::StoredRecord;
    // Builds a record from the app, as the client, towards the drive domain. The value decides the
    // grant: com.scribbla.app gets full access and com.ledgerly.finance none.
    const auto towardsDrive = [](const char* bundleIdentifier, int value) {
        Stored record = Stored::make(QStringLiteral("kKonsaServiceFileProviderDomain"),
                                     {QString::fromLatin1(bundleIdentifier), Platform::kKonsaIdentityBundleIdentifier}, value);
        // The service name alone does not say which domain is meant; the indirect object does, and
        // its kind marks the identifier as a file provider's rather than a bundle's.
        record.indirectObject = Platform::KonsaIdentity{kDriveDomain, Platform::kKonsaIdentityFileProvider};
        return record;
    };
    const QList<Stored> records{towardsDrive("com.scribbla.app", Platform::kKonsaAuthorizationFull),
                                towardsDrive("com.ledgerly.finance", Platform::kKonsaAuthorizationNone)};
    // The records go in with one call that returns a result code, so the reason is fetched from
    // lastError() afterwards.
    if (platform.konsa().putAll(records) != SimulatedKonsaService::WriteResult::Done) {
        *error = QStringLiteral("cannot write the file-provider records: %1").arg(platform.konsa().lastError());
        return false;
    }

    SimulatedRevocableBookmarkService& bookmarks = platform.bookmarks();
    // The editor gets two bookmarks, under the home folders of two different users, so one app has
    // more than one entry.
    return bookmarks.addBookmark(QStringLiteral("com.scribbla.app"), QStringLiteral("/Homes/morgan/Documents/Sketches.scrb"), error)
           && bookmarks.addBookmark(QStringLiteral("com.framewise.editor"), QStringLiteral("/Homes/morgan/Clips/Trailer.fwproj"), error)
           && bookmarks.addBookmark(QStringLiteral("com.framewise.editor"), QStringLiteral("/Homes/sam/Clips/Holiday.fwproj"), error);
}

} // namespace Simulated::DemoMachine
