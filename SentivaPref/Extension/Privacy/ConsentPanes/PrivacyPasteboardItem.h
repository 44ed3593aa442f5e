#pragma once

#include "Privacy/Framework/Rows/ApplicationKonsaAuthItem.h"

// An app's row in the pasteboard list: an ask/allow/deny picker, no status line.
class PrivacyPasteboardItem : public ApplicationKonsaAuthItem {
    Q_OBJECT

public:
    PrivacyPasteboardItem(const QString& path, Platform::KonsaRecordPtr authRecord, QObject* parent = nullptr);

    // The authorization value written for a picker choice: allowed 2, ask 3, denied 0.
    static int authorizationValue(PrivacyStateValue state);
};
