#pragma once

#include "Platform/SettingsHost.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Sentiva {

// The pane's root model: the host talks to the pane only through it.
class Model : public QObject, public Platform::SettingsExtension {
    Q_OBJECT
    QML_NAMED_ELEMENT(SentivaModel)
    QML_UNCREATABLE("use the shared model")

public:
    static Model& shared();

    Platform::SettingsHost* settingsHost() const { return m_settingsHost; }
    void setSettingsHost(Platform::SettingsHost* host) override { m_settingsHost = host; }

    void revealElement(const QString& key) override;
    void handleOpenParameter(const Platform::EventDescriptor& descriptor) override;
    void openDocument(const QUrl& url) override;
    void willSelect() override;
    void didUnselect() override;

private:
    Model();
    Platform::SettingsHost* m_settingsHost = nullptr;
};

} // namespace Sentiva
