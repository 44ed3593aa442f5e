import QtQuick
import Sentiva

// A service row with its summary under the name.
ServiceView {
    style: MainSettingsListModel.ServiceViewStyle.subtitled
}
