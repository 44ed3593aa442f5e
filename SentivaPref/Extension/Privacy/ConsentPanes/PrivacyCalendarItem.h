#pragma once

#include "Privacy/Framework/Rows/ApplicationKonsaAuthItem.h"

// An app's row in the calendars list: a switch for full access, the record's access as status,
// and for a record of the newer format an options button that chooses between full and add-only
// access (PrivacyOptionsController.qml).
class PrivacyCalendarItem : public ApplicationKonsaAuthItem {
    Q_OBJECT

public:
    PrivacyCalendarItem(const QString& path, Platform::KonsaRecordPtr authRecord, QObject* parent = nullptr);

    // Access level 0 is full access, 1 limited, 2 add-only.
    static int authorizationValue(int accessLevel);

    // Opens the options sheet (the action run once a grant was taken).
    void showCalendarOptions();

private:
    DetailsView optionsSheet() const;
};
