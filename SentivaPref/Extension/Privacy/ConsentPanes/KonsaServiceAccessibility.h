#pragma once

#include "Privacy/Framework/KonsaService.h"

#include <QStringList>

// The accessibility consent service. Apps whose accessibility use a configuration profile
// manages are marked managed when the list is built (a locked switch, the profile notice, no
// remove action) and refuse switch changes; every change the database takes is announced to
// other processes with "com.orvane.accessibility.api".
class KonsaServiceAccessibility : public KonsaService {
    Q_OBJECT

public:
    static const QString kAccessibilityAPINotification;  // "com.orvane.accessibility.api"

    explicit KonsaServiceAccessibility(QObject* parent = nullptr);

    // Refuses a change of a managed app (done learns it was not taken); otherwise applies it and,
    // once the database took it, posts the notification.
    void toggle(const QString& konsaID, bool enabled, const QString& path, ToggleDone done = {}) override;

    // Whether a profile manages the app at the path: its bundle's identifier is listed, or, where
    // no bundle can be opened, the path itself is. Reads the file system.
    static bool isAppPathManaged(const QString& appPath, const QStringList& managedBundleIDs);
    // Asks the configuration-profile service, then isAppPathManaged. Blocking.
    static bool isManagedNow(const QString& appPath);

protected:
    RowFactsReader rowFactsReader() const override;

private:
    ApplicationItem* markIfManaged(ApplicationItem* item) const;
    QCoro::Task<> toggleUnlessManaged(QString konsaID, bool enabled, QString path, ToggleDone done);
};
