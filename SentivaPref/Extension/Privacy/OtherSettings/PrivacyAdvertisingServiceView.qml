import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Sentiva

// The Advertising page: a section with the advertising texts, the about button and the
// ad-information button, then a section with the personalized-ads switch, or a label where the
// settings do not offer it. `service` is the PrivacyAdvertisingService.
FormPage {
    id: root

    required property QtObject model  // the page's object: the service
    readonly property QtObject service: model

    objectName: "PrivacyAdvertisingServiceView"

    // The ad-transparency sheet's controller, kept with the page.
    AdTransparencySheetManager {
        id: sheetManager
    }

    component Card: FormSection {
        default property alias content: rows.data
        padded: true
        ColumnLayout {
            id: rows
            width: parent.width
            spacing: Theme.rowSpacing
        }
    }
    component Divider: Rectangle {
        implicitHeight: 1
        color: Theme.separator
        Layout.fillWidth: true
    }
    component Footnote: Label {
        textFormat: Text.PlainText
        font.pixelSize: Theme.captionFontSize
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
        Card {
            Label {
                objectName: "AdvertisingTitle"
                //% "With personalized ads, the apps, products and services advertised to you are picked to suit your interests."
                text: qsTrId("ADVERTISING_TITLE")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Divider {}
            Footnote {
                //% "The ads DovraOS shows may be based on what you download and do in its apps. Your information is not shared with other companies."
                text: qsTrId("ADVERTISING_FOOTNOTE")
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                TextButton {
                    objectName: "AdvertisingAboutButton"
                    text: root.service.aboutButtonTitle
                    onClicked: root.service.presentAboutSheet(root.Window.window)
                }
            }
            Divider {}
            Footnote {
                //% "Review what DovraOS uses to choose the ads on this device."
                text: qsTrId("ADVERTISING_AD_FOOTNOTE")
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                TextButton {
                    objectName: "AdvertisingViewAdInformationButton"
                    //% "Show Ad Details…"
                    text: qsTrId("ADVERTISING_BUTTON_VIEW_AD")
                    onClicked: sheetManager.showAdInformation(root.Window.window)
                }
            }
        }

        Card {
            RowLayout {
                visible: root.service.isPersonalizedAdsSwitchShown
                spacing: Theme.settingSpacing
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: Theme.textSpacing
                    Layout.fillWidth: true
                    Label {
                        id: personalizedAdsTitle
                        //: Title text for personalized ads
                        //% "Personalized Ads"
                        text: qsTrId("PERSONALIZED_ADS")
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                    }
                    Footnote {
                        //: Footer text for personalized ads when toggle is shown
                        //% "With personalized ads off, you see as many ads as before, but they are less suited to your interests."
                        text: qsTrId("PERSONALIZED_ADS_FOOTNOTE")
                    }
                }
                FormSwitch {
                    objectName: "Personalized_Ads_Toggle"
                    Accessible.name: personalizedAdsTitle.text
                    enabled: root.service.isPersonalizedAdsSwitchUsable
                    checked: root.service.personalizedAds
                    Layout.alignment: Qt.AlignTop
                    onToggled: {
                        root.service.personalizedAds = checked
                        // The switch shows what the service holds, whatever it did with the change.
                        checked = Qt.binding(() => root.service.personalizedAds)
                    }
                }
            }
            ColumnLayout {
                objectName: "PersonalizedAdsLabel"
                visible: !root.service.isPersonalizedAdsSwitchShown
                spacing: Theme.textSpacing
                Layout.fillWidth: true
                Label {
                    text: qsTrId("PERSONALIZED_ADS")
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                }
                Footnote {
                    //: Footer text for personalized ads when toggle is not shown
                    //% "Personalized ads are not available for this account."
                    text: qsTrId("PERSONALIZED_ADS_DISABLED_FOOTNOTE")
                }
            }
        }
}
