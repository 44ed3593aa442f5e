#include "PrivacyCalendarItem.h"

#include "PaneEngine.h"
#include "Support/Localization.h"
#include "Privacy/Framework/KonsaServiceIDs.h"

#include <QPointer>

namespace {

//% "Options…"
const char* const kOptionsKey = QT_TRID_NOOP("OPTIONS…");
// The options sheet's texts.
//% "Calendar access of “%1”"
[[maybe_unused]] const char* const kSheetTitleKey = QT_TRID_NOOP("%1 CALENDARS_OPTIONS_VIEW");
//% "Choose whether the app may read and change your calendars, or only add events to them."
[[maybe_unused]] const char* const kSheetDescriptionKey = QT_TRID_NOOP("CALENDARS_OPTIONS_VIEW_DESC");

std::optional<QString> optionsButtonTitle(const Platform::KonsaRecordPtr& record)
{
    // Only the newer record format takes levels other than on and off.
    if (record && record->version == 1)
        return std::nullopt;
    return localized(QString::fromUtf8(kOptionsKey));
}

} // namespace

PrivacyCalendarItem::PrivacyCalendarItem(const QString& path, Platform::KonsaRecordPtr authRecord, QObject* parent)
    : ApplicationKonsaAuthItem(KonsaServiceID::kKonsaServiceCalendar, QStringLiteral("CALENDARS"), authRecord,
                               &PrivacyCalendarItem::authorizationValue, path, optionsButtonTitle(authRecord),
                               /*hasPicker*/ false, /*hideControl*/ false, PrivacyControlType::toggle,
                               /*detailsButtonAlwaysEnabled*/ false, parent)
{
    // The switch turns full access on or off; a grant of a newer-format record opens the options.
    setOnAction([this](bool enabled, Completion completion) {
        QPointer<PrivacyCalendarItem> self(this);
        onAction(enabled, enabled ? Platform::kKonsaAuthorizationFull : Platform::kKonsaAuthorizationNone,
                 [self] {
                     if (self)
                         self->showCalendarOptions();
                 },
                 std::move(completion));
    });
    if (hasDetailsButton()) {
        setOnDetails([this](QWindow*, Completion) -> std::optional<DetailsView> { return optionsSheet(); });
    }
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

PrivacyItem::DetailsView PrivacyCalendarItem::optionsSheet() const
{
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/ConsentPanes/PrivacyOptionsController.qml")),
            const_cast<PrivacyCalendarItem*>(this)};
}

void PrivacyCalendarItem::showCalendarOptions()
{
    if (hasDetailsButton())
        setDetailsView(optionsSheet());
}
