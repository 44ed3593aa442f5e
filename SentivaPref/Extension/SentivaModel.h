#pragma once

#include "Platform/SettingsHost.h"
#include "Support/ScrollNavKey.h"
#include "Security/SecurityItemType.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace Platform {
class AuthenticationConfiguration;
}
class BastraMode;
class Ostrem;
class PrivacyServicesProvider;
class TransportRestrictedMode;

namespace Sentiva {

// The pane's root model: the host talks to the pane only through it. It turns reveal requests
// into state the main list follows (a scroll target, the navigation path, the Advanced sheet,
// a switch to another settings extension).
class Model : public QObject, public Platform::SettingsExtension {
    Q_OBJECT
    QML_NAMED_ELEMENT(SentivaModel)
    QML_UNCREATABLE("use the shared model")
    Q_PROPERTY(PrivacyServicesProvider* privacyProvider READ privacyProvider CONSTANT)
    Q_PROPERTY(BastraMode* bastraMode READ bastraMode CONSTANT)
    Q_PROPERTY(TransportRestrictedMode* trm READ trm CONSTANT)
    Q_PROPERTY(bool showAdvancedSheet READ showAdvancedSheet WRITE setShowAdvancedSheet NOTIFY showAdvancedSheetChanged)
    Q_PROPERTY(ScrollNavKey scrollToPublisher READ scrollToPublisher WRITE setScrollToPublisher NOTIFY scrollToPublisherChanged)
    // Each value is a privacy service's id (a string) or a SecurityItemType.
    Q_PROPERTY(QVariantList navigationPath READ navigationPath WRITE setNavigationPath NOTIFY navigationPathChanged)
    Q_PROPERTY(QString switchToSubpaneExtensionID READ switchToSubpaneExtensionIDText
                   WRITE setSwitchToSubpaneExtensionIDText NOTIFY switchToSubpaneExtensionIDChanged)

public:
    // The pane's one model, made on first use.
    static Model& shared();
    explicit Model(QObject* parent = nullptr);
    ~Model() override;

    Platform::SettingsHost* settingsHost() const { return m_settingsHost; }
    void setSettingsHost(Platform::SettingsHost* host) override { m_settingsHost = host; }

    // The shared authentication configuration with the pane's rights.
    Platform::AuthenticationConfiguration& authConfiguration() const { return *m_authConfiguration; }
    PrivacyServicesProvider* privacyProvider() const { return m_privacyProvider; }
    BastraMode* bastraMode() const { return m_bastraMode; }
    TransportRestrictedMode* trm() const { return m_trm; }
    // The disk-encryption model whose enrolment the reveal "enableFDEFlow" asks for: the one
    // the security rows shown with this model open, the shared one unless they were given another.
    Ostrem& ostrem() const;
    void setOstrem(Ostrem* ostrem);

    bool showAdvancedSheet() const { return m_showAdvancedSheet; }
    void setShowAdvancedSheet(bool show);
    const ScrollNavKey& scrollToPublisher() const { return m_scrollToPublisher; }
    void setScrollToPublisher(const ScrollNavKey& key);
    const QVariantList& navigationPath() const { return m_navigationPath; }
    void setNavigationPath(const QVariantList& path);
    const std::optional<QString>& switchToSubpaneExtensionID() const { return m_switchToSubpaneExtensionID; }
    void setSwitchToSubpaneExtensionID(const std::optional<QString>& id);

    // The host protocol. None of these waits.
    void revealElement(const QString& key) override;
    void handleOpenParameter(const Platform::EventDescriptor& descriptor) override;
    void openDocument(const QUrl& url) override;
    void willSelect() override;
    void didUnselect() override;
    // From PendingLoads: loaded once the pane holds no pending load.
    LoadState loadState() const override;
    void setLoadStateObserver(std::function<void()> observer) override;

    // Turns one reveal key into model state.
    void privateRevealElement(const QString& key);

signals:
    void showAdvancedSheetChanged();
    void scrollToPublisherChanged();
    void navigationPathChanged();
    void switchToSubpaneExtensionIDChanged();

private:
    void scheduleReveal(const QString& key);
    void appendToNavigationPath(const QVariant& value);
    QString switchToSubpaneExtensionIDText() const { return m_switchToSubpaneExtensionID.value_or(QString()); }
    void setSwitchToSubpaneExtensionIDText(const QString& id)
    {
        setSwitchToSubpaneExtensionID(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    }

    Platform::SettingsHost* m_settingsHost = nullptr;
    PrivacyServicesProvider* m_privacyProvider = nullptr;
    BastraMode* m_bastraMode = nullptr;
    TransportRestrictedMode* m_trm = nullptr;
    QPointer<Ostrem> m_ostrem;
    bool m_showAdvancedSheet = false;
    ScrollNavKey m_scrollToPublisher;
    QVariantList m_navigationPath;
    std::optional<QString> m_switchToSubpaneExtensionID;
    std::shared_ptr<Platform::AuthenticationConfiguration> m_authConfiguration;
    QMetaObject::Connection m_loadStateObserver;
};

} // namespace Sentiva
