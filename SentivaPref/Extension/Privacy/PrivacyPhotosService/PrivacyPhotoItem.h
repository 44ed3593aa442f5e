#pragma once

#include "Privacy/Framework/Rows/ApplicationKonsaAuthItem.h"

#include <QVariantMap>

#include <optional>

// An app's row in the photos list. From the app's photos record it takes the switch, the access
// level (0 the full library, 1 limited) and the status; it knows whether the app used the system
// photo picker, and it keeps the picker options the user sets for the app (include location,
// include captions, export format) in the picker's defaults suite. Its options sheet is
// OptionsControllerView.qml.
class PrivacyPhotoItem : public ApplicationKonsaAuthItem {
    Q_OBJECT
    Q_PROPERTY(QString bundleID READ bundleIDText CONSTANT)
    Q_PROPERTY(bool hasPicker READ hasPicker CONSTANT)
    Q_PROPERTY(bool showPickerOptions READ showPickerOptions CONSTANT)
    Q_PROPERTY(bool showImvaraOptions READ showImvaraOptions CONSTANT)
    Q_PROPERTY(bool pickerIncludesLocation READ pickerIncludesLocation WRITE setPickerIncludesLocation
                   NOTIFY pickerOptionsChanged)
    Q_PROPERTY(bool pickerIncludesCaptions READ pickerIncludesCaptions WRITE setPickerIncludesCaptions
                   NOTIFY pickerOptionsChanged)
    // The raw value of FormatOption.
    Q_PROPERTY(int pickerExportFormat READ pickerExportFormatRaw WRITE setPickerExportFormatRaw
                   NOTIFY pickerOptionsChanged)

public:
    enum class FormatOption { automatic = 0, current = 1, compatible = 2 };
    Q_ENUM(FormatOption)

    static inline const QString kPickerDefaultsSuiteName = QStringLiteral("com.orvane.photos.picker");
    static inline const QString kPickerOptionsMetadataKey = QStringLiteral("metadata");
    static inline const QString kPickerOptionsFormatKey = QStringLiteral("format");
    static inline const QString kPickerOptionsLocationKey = QStringLiteral("pickerShouldStripLocation");
    static inline const QString kPickerOptionsCaptionKey = QStringLiteral("pickerShouldStripCaption");

    // The picker suite's two dictionaries, read once for many rows (off the GUI thread).
    struct PickerSuite {
        QVariantMap metadata;  // bundle identifier -> { strip flags }
        QVariantMap formats;   // bundle identifier -> format raw value
    };
    static PickerSuite readPickerSuite();

    // A row of the photos service. `suite` gives the stored options of an app whose picker uses
    // them; without it they are read from the defaults store.
    PrivacyPhotoItem(const QString& path, const std::optional<QString>& bundleID, Platform::KonsaRecordPtr authRecord,
                     bool hasPicker, bool showPickerOptions, const PickerSuite* suite = nullptr,
                     QObject* parent = nullptr);
    // A row as a generic per-app service makes it: the record's values, a switch, no options.
    PrivacyPhotoItem(const QString& path, Platform::KonsaRecordPtr authRecord, QObject* parent = nullptr);

    const std::optional<QString>& bundleID() const { return m_bundleID; }
    bool showPickerOptions() const { return m_showPickerOptions; }
    bool showImvaraOptions() const { return m_showImvaraOptions; }

    bool pickerIncludesLocation() const { return m_pickerIncludesLocation; }
    void setPickerIncludesLocation(bool include);
    bool pickerIncludesCaptions() const { return m_pickerIncludesCaptions; }
    void setPickerIncludesCaptions(bool include);
    FormatOption pickerExportFormat() const { return m_pickerExportFormat; }
    void setPickerExportFormat(FormatOption format);

    // Resets the app's limited-library selection; a failure is logged.
    Q_INVOKABLE void reset();
    // Opens the options sheet (the switch's action once a grant was taken).
    void showOptions();

    // Stores an option of the app in the picker suite: the strip flag `key` = !include, or the
    // format. A write the store refuses is logged; the option stays in the row.
    void savePickerMetadataOption(const QString& key, bool include);
    void savePickerExportFormat(FormatOption format);
    // Takes the app's stored options; values of the wrong kind are ignored. Stores directly.
    void loadPickerOptions(const PickerSuite& suite);

signals:
    void pickerOptionsChanged();

private:
    QString bundleIDText() const { return m_bundleID.value_or(QString()); }
    int pickerExportFormatRaw() const { return int(m_pickerExportFormat); }
    void setPickerExportFormatRaw(int raw);
    DetailsView optionsSheet();
    // Edits one dictionary of the suite for the app (which has a bundle identifier), off the GUI
    // thread, in order.
    void saveToSuite(const QString& suiteKey, std::function<void(QVariantMap& dictionary)> edit);

    const std::optional<QString> m_bundleID;
    const bool m_showPickerOptions;
    const bool m_showImvaraOptions;
    bool m_pickerIncludesLocation = true;
    bool m_pickerIncludesCaptions = true;
    FormatOption m_pickerExportFormat = FormatOption::automatic;
};
