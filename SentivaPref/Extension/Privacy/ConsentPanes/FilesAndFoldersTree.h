#pragma once

#include "Privacy/Framework/KonsaRecord.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The tree of files and folders as plain values: one app per parent, one consent per child. It
// is worked out off the GUI thread and made into rows on it.
namespace FilesAndFoldersTree {

struct Entry {
    bool state = false;
    QString name;          // a localization key, or a domain's display name
    QString konsaService;  // the consent service, or the app's bundle identifier for its bookmarks
    bool isLocked = false;
    bool isBookmark = false;
    QString applicationPath;
    std::optional<KonsaRecord> konsaRecord;
};

struct App {
    QString path;
    QString name;
    QList<Entry> children;
};

// An app that holds revocable bookmarks, found by its bundle identifier.
struct BookmarkClient {
    QString bundleIdentifier;
    QString applicationPath;
    QString displayName;
};

using RecordMap = PrivacyServicesProvider::RecordMap;
// Domain identifier -> the domain's full display name.
using DomainNames = QHash<QString, QString>;
using DisplayName = std::function<QString(const QString& path)>;

// The consent kinds of the tree, in the order they stand under an app.
struct Kind {
    const char* name;
    const QString& konsaService;
    bool isLocked;
};
const QList<Kind>& kinds();

// The apps' consent children from the records, in the order of the kinds, then each app's
// file-provider domains in record order: an app with a full-disk record gets no folder or volume
// child. Each child carries the record it shows, so that its switch and Remove reach every
// record stored for the app (by bundle and by path). Only records of an application path count. A domain record without a domain, or towards a
// domain not among `domains`, gets no child and is logged. Each app's name is looked up once.
QList<App> build(const RecordMap& current, const DomainNames& domains, const DisplayName& displayName);
// Replaces every app's bookmark child with one for each client, in client order, adding the apps
// not in the tree yet.
void loadRevocableBookmarks(QList<App>& tree, const QList<BookmarkClient>& clients);
// Sorts the apps by name as people read them, keeping the order of equal names, and drops the
// apps left without a child.
void sortAndFilter(QList<App>& tree);

// The apps holding revocable bookmarks, in the store's order, each with where the app is and its
// name: a client that is no dictionary, has no bundle identifier or whose app is not installed
// is left out. No client list at all counts as none, with a warning. Blocking.
QList<BookmarkClient> readBookmarkClients(const DisplayName& displayName);

} // namespace FilesAndFoldersTree
