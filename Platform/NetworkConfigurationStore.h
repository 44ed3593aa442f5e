#pragma once

#include "PlatformError.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QThreadPool;

namespace Platform {

// One rule of a path controller: which app it names (by code-signing identifier, or by path) and
// the app's local-network decision.
struct NetworkPathRule {
    std::optional<QString> signingIdentifier;
    std::optional<QString> path;
    bool multicastPreferenceSet = false;  // the rule holds a local-network decision at all
    bool denyMulticast = false;           // the decision is to deny
    bool operator==(const NetworkPathRule&) const = default;

    static NetworkPathRule withSigningIdentifier(const QString& signingIdentifier)
    {
        NetworkPathRule rule;
        rule.signingIdentifier = signingIdentifier;
        return rule;
    }
};

struct NetworkPathController {
    std::optional<QList<NetworkPathRule>> pathRules;  // read and replaced as a whole
    bool operator==(const NetworkPathController&) const = default;
};

// One network-extension configuration of the machine.
struct NetworkConfiguration {
    std::optional<QString> name;
    std::optional<NetworkPathController> pathController;
    bool operator==(const NetworkConfiguration&) const = default;
};

// The network-extension configuration store of every user of the machine.
//
// Each call answers once, through its handler, on the queue the caller names (a pool the caller
// keeps alive until the handler ran; null: the global pool). Errors are of the domain
// "NetworkConfigurationStore".
class NetworkConfigurationStore {
public:
    static constexpr auto errorDomain = "NetworkConfigurationStore";
    enum ErrorCode {
        unreadable = 1,  // the stored configurations cannot be read
        unwritable = 2,  // the configuration cannot be stored
        invalid = 3,     // the configuration has no name, or names something that cannot be stored
    };

    using LoadHandler = std::function<void(std::optional<QList<NetworkConfiguration>> configurations,
                                           std::optional<Error> error)>;
    using SaveHandler = std::function<void(std::optional<Error> error)>;
    using ChangeHandler = std::function<void()>;

    virtual ~NetworkConfigurationStore() = default;

    virtual void loadAllConfigurations(QThreadPool* queue, LoadHandler handler) = 0;
    // Stores the configuration in place of the one with the same name, or beside the others.
    virtual void saveConfiguration(const NetworkConfiguration& configuration, QThreadPool* queue,
                                   SaveHandler handler) = 0;
    // The handler runs on the queue after every change of the stored configurations, whoever
    // made it. The registration lasts as long as the store; the queue must too (null: the global
    // pool).
    virtual void addChangeHandler(QThreadPool* queue, ChangeHandler handler) = 0;
};

} // namespace Platform
