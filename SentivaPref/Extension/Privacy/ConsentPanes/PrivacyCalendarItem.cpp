#include "PrivacyCalendarItem.h"

#include "Privacy/Framework/KonsaServiceIDs.h"

PrivacyCalendarItem::PrivacyCalendarItem(const QString& path, Platform::KonsaRecordPtr authRecord, QObject* parent)
    : ApplicationKonsaAuthItem(KonsaServiceID::kKonsaServiceCalendar, QStringLiteral("CALENDARS"), std::move(authRecord),
                               &PrivacyCalendarItem::authorizationValue, path, std::nullopt, /*hasPicker*/ false,
                               /*hideControl*/ false, PrivacyControlType::toggle, /*detailsButtonAlwaysEnabled*/ false,
                               parent)
{
    // The switch turns full access on or off.
    setOnAction([this](bool enabled, Completion completion) {
        onAction(enabled, enabled ? Platform::kKonsaAuthorizationFull : Platform::kKonsaAuthorizationNone, {},
                 std::move(completion));
    });
}

int PrivacyCalendarItem::authorizationValue(int accessLevel)
{
    switch (accessLevel) {
    case 0:
        return Platform::kKonsaAuthorizationFull;
    case 1:
        return Platform::kKonsaAuthorizationLimited;
    default:
        return Platform::kKonsaAuthorizationAddOnly;
    }
}
