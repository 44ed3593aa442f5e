#pragma once

#include "LocationFixedPaths.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

// One app row of the Location Services pane as a build found it: plain values, made on any
// thread; the GUI thread makes the row objects from them.
struct LocationAppRow {
    QString path;  // the app: the row's identity (for an executable, the app that holds it)
    QString name;  // the app's display name
    bool authorized = false;
    bool recentlyAccessed = false;
    bool whiteListed = false;
    bool missing = false;  // the client's file is gone (only an authorized client is listed then)
    // What the row's switch acts on: the client's bundle identifier, else the client's path.
    std::optional<QString> bundleIdentifier;
    std::optional<QString> clientPath;

    bool operator==(const LocationAppRow&) const = default;
};

// What one build of the app list found.
struct LocationAppList {
    QList<LocationAppRow> rows;  // sorted by name
    // The settings application, whose icon the System Services row shows; none when the location
    // service gave no client list.
    std::optional<QString> settingsApplication;
    // The Wi-Fi calling clients met (their path and authorization), in the order met. They are
    // rows of the System Services sheet, never app rows.
    QList<QPair<QString, bool>> wifiCallingClients;
};

// Turns the location service's clients into the app rows of the Location Services pane: drops
// system components and what cannot be shown, finds the app that holds an executable, makes one
// row per app (the first client met for an app wins) and sorts the rows by name. Every call asks
// the installed platform and the file system: run it off the GUI thread. One builder serves one
// build; it remembers the bundle folders it found.
class LocationAppListBuilder {
public:
    explicit LocationAppListBuilder(LocationFixedPaths paths);

    // A client is marked as recent when its last use lies less than 24 hours before now.
    LocationAppList build(const QDateTime& now);

    // The bundle that holds an executable: the nearest folder above it (or the executable itself)
    // with a "Contents" entry, and for a plug-in in an app's "Contents/PlugIns" that app;
    // failing that, the path up to its last ".app/" when it exists; else none.
    std::optional<QString> containingAppPath(const QString& executable);

private:
    bool hasContents(const QString& folder);

    const LocationFixedPaths m_paths;
    const QSet<QString> m_neverListed;
    QHash<QString, bool> m_contents;  // folder -> whether it has a "Contents" entry
};
