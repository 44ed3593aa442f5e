import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The Advanced sheet: the settings lock, the screen saver on token removal and automatic log-out
// with its delay. Each presentation makes its three setting models anew, so every opening reads
// the settings afresh. While it is open it presents administrator authorization on its own
// window host; it dismisses itself, which sets the pane model's showAdvancedSheet back to false.
Sheet {
    id: root

    required property QtObject sharedModel  // the pane model
    property string helpUrl: ""             // the sheet's topic in the system help

    objectName: "AdvancedSheet"
    // It draws no title: a screen reader announces it by the name of the button that opens it.
    //: Name of the Advanced sheet, read by a screen reader
    //% "Advanced"
    heading: qsTrId("Advanced")
    // Escape dismisses it as Done does; a click outside does not.
    closePolicy: Popup.CloseOnEscape

    PreferencesLock {
        id: preferencesLock
    }
    SecureToken {
        id: secureToken
    }
    AutoLogOut {
        id: autoLogOut
    }

    AuthenticationWindowHost {
        id: authenticationHost
    }

    // Open while the pane model asks for it and the view that holds it stands.
    Presentation.presented: root.sharedModel.showAdvancedSheet
    Presentation.onDismissed: root.sharedModel.showAdvancedSheet = false
    onOpened: authenticationHost.registerHost()
    onClosed: {
        root.finishing = false
        authenticationHost.unregisterHost()
    }

    // Done: the minutes typed were saved as the field lost the focus to the button; while that
    // save waits for its authorization, the sheet (the prompt's window) stays until it is answered.
    property bool finishing: false
    function finish() {
        if (autoLogOut.authorizing)
            root.finishing = true
        else
            root.close()
    }
    Connections {
        target: autoLogOut
        function onAuthorizingChanged() {
            if (root.finishing && !autoLogOut.authorizing)
                root.close()
        }
    }

    //: Tooltip message when the setting is disabled by a profile
    //% "This setting has been configured by a profile."
    readonly property string managedTooltip: qsTrId("This setting has been configured by a profile.")

    // One row of the form: the label, then the control.
    component SettingRow: RowLayout {
        property alias label: labelItem.text
        spacing: Theme.settingSpacing
        Layout.fillWidth: true
        Label {
            id: labelItem
            textFormat: Text.PlainText
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        Card {
            Layout.fillWidth: true
            implicitHeight: rows.implicitHeight + 2 * Theme.cardPadding

            ColumnLayout {
                id: rows
                x: Theme.cardPadding
                y: Theme.cardPadding
                width: parent.width - 2 * Theme.cardPadding
                spacing: Theme.rowSpacing

                // 1: the settings lock. Its switch moves only once the lock has been changed.
                SettingRow {
                    id: lockRow
                    label: secureToken.isPresent
                           //: Toggle
                           //% "Require an administrator password to unlock each Zemvar pane"
                           ? qsTrId("Require an administrator password to unlock each Zemvar pane")
                           //: Toggle
                           //% "Require an administrator password to access system-wide settings"
                           : qsTrId("Require an administrator password to access system-wide settings")
                    ReasonTip {
                        control: lockToggle
                        text: preferencesLock.isOn
                              //: Tooltip
                              //% "Some system settings will be locked unless an administrator password is entered"
                              ? qsTrId("Some system settings will be locked unless an administrator password is entered")
                              //: Tooltip
                              //% "Some system settings will be unlocked by default"
                              : qsTrId("Some system settings will be unlocked by default")
                        FormSwitch {
                            id: lockToggle
                            objectName: "PreferenceLock_Toggle"
                            Accessible.name: lockRow.label
                            enabled: preferencesLock.loaded
                            checked: preferencesLock.isOn
                            onToggled: {
                                preferencesLock.isOn = checked
                                checked = Qt.binding(() => preferencesLock.isOn)
                            }
                        }
                    }
                }

                // 2: the screen saver on token removal, for a user who signs in with a token.
                SettingRow {
                    id: screenSaverRow
                    visible: secureToken.isPresent
                    //: Toggle
                    //% "Turn on screen saver when login token is removed"
                    label: qsTrId("Turn on screen saver when login token is removed")
                    ReasonTip {
                        control: screenSaverToggle
                        text: secureToken.isManaged ? root.managedTooltip : ""
                        FormSwitch {
                            id: screenSaverToggle
                            objectName: "ScreenSaver_Toggle"
                            Accessible.name: screenSaverRow.label
                            enabled: secureToken.loaded && !secureToken.isManaged && !secureToken.isPasswordNotRequired
                            checked: secureToken.isOn
                            onToggled: {
                                secureToken.isOn = checked
                                checked = Qt.binding(() => secureToken.isOn)
                            }
                        }
                    }
                }

                // 3: automatic log-out.
                SettingRow {
                    id: autoLogOutRow
                    //: Toggle
                    //% "Log out automatically after inactivity"
                    label: qsTrId("Log out automatically after inactivity")
                    ReasonTip {
                        control: autoLogOutToggle
                        text: autoLogOut.isAutoLogOutDelayManaged ? root.managedTooltip : ""
                        FormSwitch {
                            id: autoLogOutToggle
                            objectName: "AutoLogout_Toggle"
                            Accessible.name: autoLogOutRow.label
                            enabled: autoLogOut.loaded && !autoLogOut.isAutoLogOutDelayManaged
                            checked: autoLogOut.isToggled
                            onToggled: {
                                autoLogOut.isToggled = checked
                                checked = Qt.binding(() => autoLogOut.isToggled)
                            }
                        }
                    }
                }

                // 4: the delay in minutes, while automatic log-out is saved on.
                SettingRow {
                    id: minutesRow
                    visible: autoLogOut.isOn
                    //: Label followed by number of minutes
                    //% "Log out after"
                    label: qsTrId("Log out after")
                    ReasonTip {
                        control: minutesField
                        text: autoLogOut.isAutoLogOutDelayManaged ? root.managedTooltip : ""
                        RowLayout {
                            spacing: Theme.controlSpacing
                            FormTextField {
                                id: minutesField
                                objectName: "AutoLogoutMinutes"
                                // Named by its row's label, with the unit after the number.
                                Accessible.name: minutesRow.label
                                Accessible.description: minutesUnit.text
                                enabled: autoLogOut.loaded && !autoLogOut.isAutoLogOutDelayManaged
                                implicitWidth: Theme.minutesFieldWidth
                                horizontalAlignment: TextInput.AlignRight
                                validator: DoubleValidator {
                                    bottom: 5.0
                                    top: 1440.0
                                    notation: DoubleValidator.StandardNotation
                                    locale: "C"
                                }
                                text: String(autoLogOut.minutes)
                                function showStored() {
                                    text = Qt.binding(() => String(autoLogOut.minutes))
                                }
                                onEditingFinished: {
                                    if (acceptableInput)
                                        autoLogOut.minutes = Number(text)
                                    showStored()
                                }
                                onActiveFocusChanged: if (!activeFocus) showStored()
                            }
                            Label {
                                id: minutesUnit
                                //: Unit after the number of minutes
                                //% "min"
                                text: qsTrId("min")
                            }
                        }
                    }
                }
            }
        }
    }

    footer: AlertButtons {
        RoundButton {
            objectName: "AdvancedSheetHelp"
            //: Spoken name of the help button, drawn as a question mark
            //% "Help"
            Accessible.name: qsTrId("Help")
            text: "?"
            DialogButtonBox.buttonRole: DialogButtonBox.HelpRole
            onClicked: LinkHandler.open(root.helpUrl)
        }
        TextButton {
            objectName: "AdvancedSheetDone"
            //: Button, closes advanced settings sheet
            //% "Done"
            text: qsTrId("Done")
            // Return presses it (Sheet), the minutes typed taken first. It closes the sheet itself
            // (an accepting button's box would close it at once, see finish()).
            highlighted: true
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
            onClicked: root.finish()
        }
    }
}
