#pragma once

#include "PrivacyService.h"

#include <QVariantMap>

// A privacy service over one consent service of the consent database.
class KonsaService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(QString konsaID READ konsaID CONSTANT)

public:
    KonsaService(const QString& konsaID, const QString& nameLocKey, const IconSource& icon, bool promptToQuitRunningApps,
                 bool hiddenWhenEmpty, std::optional<QStringList> elementKey, bool requiresAdmin,
                 bool supportsAddDeleteAction, bool usesSectionLayout, QObject* parent = nullptr);

    // A generic consent service from one entry of the service list, or null (with the reason
    // logged) when a required key is missing.
    static KonsaService* fromEntry(const QVariantMap& entry);

    const QString& konsaID() const { return m_konsaID; }
    bool promptToQuitRunningApps() const { return m_promptToQuitRunningApps; }
    bool requiresAdmin() const { return m_requiresAdmin; }
    bool supportsAddDeleteAction() const { return m_supportsAddDeleteAction; }
    bool usesSectionLayout() const { return m_usesSectionLayout; }

    bool isAppListEmpty() const override { return appList().isEmpty(); }

private:
    QString m_konsaID;
    bool m_promptToQuitRunningApps;
    bool m_requiresAdmin;
    bool m_supportsAddDeleteAction;
    bool m_usesSectionLayout;
};
