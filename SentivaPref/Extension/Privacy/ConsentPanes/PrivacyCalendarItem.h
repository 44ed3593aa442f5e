#pragma once

#include "Privacy/Framework/Rows/ApplicationKonsaAuthItem.h"

// An app's row in the calendars list: a switch for full access, the record's access as status.
class PrivacyCalendarItem : public ApplicationKonsaAuthItem {
    Q_OBJECT

public:
    PrivacyCalendarItem(const QString& path, Platform::KonsaRecordPtr authRecord, QObject* parent = nullptr);

    // Access level 0 is full access, 1 limited, 2 add-only.
    static int authorizationValue(int accessLevel);
};
