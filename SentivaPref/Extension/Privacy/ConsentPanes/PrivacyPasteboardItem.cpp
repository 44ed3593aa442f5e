#include "PrivacyPasteboardItem.h"

#include "Support/Logging.h"
#include "Privacy/Framework/KonsaServiceIDs.h"

PrivacyPasteboardItem::PrivacyPasteboardItem(const QString& path, Platform::KonsaRecordPtr authRecord, QObject* parent)
    : ApplicationKonsaAuthItem(KonsaServiceID::kKonsaServicePasteboard, QStringLiteral("PASTEBOARD_ACCESS"),
                               std::move(authRecord), [](int level) { return level; }, path, std::nullopt,
                               /*hasPicker*/ false, /*hideControl*/ false, PrivacyControlType::triState,
                               /*detailsButtonAlwaysEnabled*/ false, parent)
{
    setOnPrivacyChange([this](PrivacyStateValue state, Completion completion) {
        qCInfo(lcSharedLog).noquote() << description(state);
        onAction(state != PrivacyStateValue::denied, authorizationValue(state), {}, std::move(completion));
    });
}

int PrivacyPasteboardItem::authorizationValue(PrivacyStateValue state)
{
    switch (state) {
    case PrivacyStateValue::allowed:
        return Platform::kKonsaAuthorizationFull;
    case PrivacyStateValue::ask:
        return 3;
    case PrivacyStateValue::denied:
        return Platform::kKonsaAuthorizationNone;
    }
    return Platform::kKonsaAuthorizationNone;
}
