#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QStringList>

#include <functional>
#include <optional>

class QQmlEngine;
class QQuickItem;
class QWindow;

namespace Platform {

// The settings application as a pane sees it: the host object a pane holds.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;
    // Asks the settings application to show another settings extension.
    virtual void switchToExtension(const QString& extensionIdentifier) = 0;
    // The window the pane is shown in, or null before it is shown.
    virtual QWindow* window() const = 0;
};

// The event descriptor the host hands to handleOpenParameter. Its data may fail to copy.
struct EventDescriptor {
    std::optional<QByteArray> data;
};

// The host protocol a settings extension implements.
class SettingsExtension {
public:
    virtual ~SettingsExtension() = default;
    virtual void setSettingsHost(SettingsHost* host) = 0;
    virtual void revealElement(const QString& key) = 0;
    virtual void handleOpenParameter(const EventDescriptor& descriptor) = 0;
    virtual void openDocument(const QUrl& url) = 0;
    virtual void willSelect() = 0;
    virtual void didUnselect() = 0;

    // Whether everything the pane shows has loaded (its services, their records, the lists of
    // its pages), and if not, what is still loading, by name. A host that captures the pane
    // waits for it.
    struct LoadState {
        bool loaded = false;
        QStringList pending;
    };
    virtual LoadState loadState() const = 0;
    // Called on the GUI thread whenever `loaded` changes.
    virtual void setLoadStateObserver(std::function<void()> observer) = 0;
};

// What a settings extension plugin gives the host: its extension object and its main view.
class SettingsExtensionPlugin {
public:
    virtual ~SettingsExtensionPlugin() = default;
    // Called once, after the host installed the platform.
    virtual SettingsExtension* extension() = 0;
    // The pane's root view, created in the host's engine.
    virtual QQuickItem* createMainView(QQmlEngine* engine) = 0;
};

} // namespace Platform

#define SentivaSettingsExtensionPlugin_iid "com.orvane.zemvar.SettingsExtensionPlugin/1.0"
Q_DECLARE_INTERFACE(Platform::SettingsExtensionPlugin, SentivaSettingsExtensionPlugin_iid)
