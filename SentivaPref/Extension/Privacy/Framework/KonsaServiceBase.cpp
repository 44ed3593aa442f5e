/*
 * Hands a service's setup on to PrivacyService, fixes the choice about the quit prompt for the
 * object's lifetime, and signals a warning change only when the value differs.
 */
#include "KonsaServiceBase.h"

KonsaServiceBase::KonsaServiceBase(const QString& nameLocKey, const IconSource& icon, bool promptToQuitRunningApps,
                                   bool hiddenWhenEmpty, std::optional<QStringList> elementKey, QObject* parent)
    : PrivacyService(nameLocKey, icon, hiddenWhenEmpty, std::move(elementKey), std::nullopt, parent)
    , m_promptToQuitRunningApps(promptToQuitRunningApps)
{
}

void KonsaServiceBase::setShowWarning(bool show)
{
    if (m_showWarning == show)
        return;
    m_showWarning = show;
    emit showWarningChanged();
}
