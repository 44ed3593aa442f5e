/*
 * Adds, lists and revokes bookmarks in the simulated store, where each bundle identifier has a
 * list of paths. The handler picks the operation by the first word and the number of arguments,
 * and throws the store's error text when a call fails.
 */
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
    QString error;
    if (sub == QLatin1String("add") && args.size() == 3) {
        if (!store.addBookmark(args.at(1), args.at(2), &error))
            throw Failure(error);
    } else if (sub == QLatin1String("list") && args.size() <= 2) {
        const auto all = store.allBookmarks(&error);
        if (!all)
            throw Failure(error);
        for (auto it = all->cbegin(); it != all->cend(); ++it) {
            // The filter is applied after reading everything, so an identifier without bookmarks
            // prints nothing and is no error.
            if (args.size() == 2 && it.key() != args.at(1))
                continue;
            for (const QString& path : it.value())
                print({it.key(), path});
        }
    } else if (sub == QLatin1String("revoke") && args.size() == 2) {
        // Takes no path: the call is given only the bundle identifier.
        if (!store.revoke(args.at(1), &error))
            throw Failure(error);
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
