/*
 * Gives an app's pasteboard row a three-way picker whose handler either hands the mapped
 * authorization value to onAction or puts the picker back when the record cannot hold the choice.
 */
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
        const Platform::KonsaRecordPtr& record = this->authRecord();
        if (state == PrivacyStateValue::ask && record && record->version == 1) {
            // A record of the older format can only be granted or revoked: asking cannot be stored.
            qCWarning(lcSharedLog).noquote() << "ask cannot be stored for a record of format 1: " + this->path();
            // Nothing is written: the picker returns to what the record holds, and completion is
            // still called so that the request ends.
            storePrivacyState(privacyStateForRecord(record));
            completion();
            return;
        }
        // Allowed and ask both pass true and differ in the value: ask gives true with 3, denied
        // gives false with 0.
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
    // Reached just for a value outside the three enumerators, which then counts as denied.
    return Platform::kKonsaAuthorizationNone;
}
