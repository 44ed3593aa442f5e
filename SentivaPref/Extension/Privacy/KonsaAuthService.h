#pragma once

#include "PrivacyService.h"

// A privacy service whose rows carry an access level, over one consent service.
class KonsaAuthService : public PrivacyService {
    Q_OBJECT
    Q_PROPERTY(QString konsaID READ konsaID CONSTANT)

public:
    KonsaAuthService(const QString& konsaID, const QString& nameLocKey, const IconSource& icon, bool hiddenWhenEmpty,
                     std::optional<QStringList> elementKey, QObject* parent = nullptr)
        : PrivacyService(nameLocKey, icon, hiddenWhenEmpty, std::move(elementKey), std::nullopt, parent)
        , m_konsaID(konsaID)
    {
    }

    const QString& konsaID() const { return m_konsaID; }
    bool isAppListEmpty() const override { return appList().isEmpty(); }

private:
    QString m_konsaID;
};
