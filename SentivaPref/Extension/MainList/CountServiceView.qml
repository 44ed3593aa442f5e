import QtQuick
import Sentiva

// A service row with its count trailing the name.
ServiceView {
    style: MainSettingsListModel.ServiceViewStyle.labeled
}
