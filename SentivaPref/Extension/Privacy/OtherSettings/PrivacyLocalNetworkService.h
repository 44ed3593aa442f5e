#pragma once

#include "Privacy/Framework/PrivacyService.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Which apps may reach devices on the local network. The decisions are path rules of the current
// user's network-extension configuration (not consent records): one row per rule that holds a
// decision, switched by rewriting the rule and saving the configuration, with no authorization.
// The configuration is read, changed and saved only on the service's working queue
// "PrivacyLocalNetworkService"; the rows reach the GUI thread as plain values and become row
// objects there. Loads run at creation, on every change of the stored configurations and after a
// failed save.
class PrivacyLocalNetworkService : public PrivacyService {
    Q_OBJECT

public:
    // The user's configuration: this name, or this prefix followed by anything and the user's UUID.
    static const QString kConfigurationName;  // "com.orvane.preferences.networkprivacy"

    // One app row as a load found it, made on the working queue.
    struct AppRow {
        QString path;  // the app's location, or the rule's own path; the row's identity
        QString name;
        bool allowed = false;
        // How the switch finds its rule again: by signing identifier, or (for a rule without one)
        // by the rule's own path.
        QString signingIdentifier;
        std::optional<QString> rulePath;
        bool operator==(const AppRow&) const = default;
    };

    explicit PrivacyLocalNetworkService(QObject* parent = nullptr);
    ~PrivacyLocalNetworkService() override;

    ServiceContentView contentView() override;

    // Loads the configurations again and publishes what they hold. Any thread.
    void updateLocalNetworkConfigurations();

private:
    struct Worker;
    // The GUI thread's part of a load: the count text first, then the rows.
    void publish(qint32 count, const QList<AppRow>& rows);
    // A row whose switch rewrites its rule and saves the configuration on the working queue; a
    // change that was not stored puts the switch back.
    ApplicationItem* makeRow(const AppRow& values);

    std::shared_ptr<Worker> m_worker;
    QList<AppRow> m_shownRows;  // what the shown rows were made from
};
