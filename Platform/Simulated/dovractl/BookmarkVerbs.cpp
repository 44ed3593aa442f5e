#include "Verbs.h"

#include "../SimulatedRevocableBookmarkService.h"

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral("bookmark add BUNDLE_ID PATH | bookmark list [BUNDLE_ID] | bookmark revoke BUNDLE_ID");

// One bookmark a line: bundle identifier, a tab, the bookmarked path.
void bookmark(Context& context, const QStringList& args)
{
    auto& store = context.platform().bookmarks();
    const QString sub = args.value(0);
    if (sub == QLatin1String("add") && args.size() == 3) {
        if (args.at(1).isEmpty() || args.at(2).isEmpty())
            throw Failure(QStringLiteral("BUNDLE_ID and PATH cannot be empty"));
        if (!store.addBookmark(args.at(1), args.at(2)))
            throw Failure(QStringLiteral("cannot write the bookmark store"));
    } else if (sub == QLatin1String("list") && args.size() <= 2) {
        const QStringList apps = args.size() == 2 ? QStringList{args.at(1)} : store.applications();
        for (const QString& app : apps) {
            for (const QString& path : store.bookmarks(app))
                print(app + QLatin1Char('\t') + path);
        }
    } else if (sub == QLatin1String("revoke") && args.size() == 2) {
        if (!store.revokeAllBookmarks(args.at(1)))
            throw Failure(QStringLiteral("cannot revoke the bookmarks of %1").arg(args.at(1)));
    } else {
        throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
    }
}

} // namespace

void addBookmarkVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("bookmark"), kUsage, bookmark});
}

} // namespace Dovractl
