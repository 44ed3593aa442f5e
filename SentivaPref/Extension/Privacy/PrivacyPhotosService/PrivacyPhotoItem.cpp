/*
 * Turns an app's photos record and its stored picker options into a list row, and carries the
 * user's changes back. Construction decides once whether the row has a switch and options, and
 * takes the stored options without announcing them. After that, a setter changes the row, signals,
 * and queues a write that runs apart from the row, so the shown value never waits for the store.
 * Only rows with a bundle identifier load or store options. The switch and the details button lead
 * to the same options sheet, which works on the row itself.
 */
#include "PrivacyPhotoItem.h"

#include "PaneEngine.h"
#include "Support/Localization.h"
#include "Support/Logging.h"
#include "Support/SerialQueue.h"
#include "Platform/Defaults.h"
#include "Platform/PhotoLibrary.h"
#include "Platform/Platform.h"
#include "Privacy/Framework/KonsaServiceIDs.h"

#include <QPointer>

namespace {

//% "Options…"
const char* const kOptionsKey = QT_TRID_NOOP("OPTIONS…");
// The options sheet's texts.
//% "Photos access of “%1”"
[[maybe_unused]] const char* const kSheetTitleKey = QT_TRID_NOOP("%1 PHOTOS_OPTIONS_VIEW");
//% "Choose whether the app may use your whole photo library, or only the items you select."
[[maybe_unused]] const char* const kSheetDescriptionKey = QT_TRID_NOOP("PHOTOS_OPTIONS_VIEW_DESC");
//% "Reset"
[[maybe_unused]] const char* const kResetKey = QT_TRID_NOOP("RESET");
//% "Reset forgets the items you selected for the app; it asks you again the next time it needs photos."
[[maybe_unused]] const char* const kResetNoteKey = QT_TRID_NOOP("RESET_NOTE");

// A missing record counts as not newer, so an app known only through the picker gets its options
// from `showPickerOptions` alone.
bool newerFormat(const Platform::KonsaRecordPtr& record)
{
    return record && record->version != 1;
}

std::optional<QString> optionsTitle(bool offersOptions)
{
    return offersOptions ? std::optional<QString>(localized(QString::fromUtf8(kOptionsKey))) : std::nullopt;
}

// Level 0 is the full library; any other level is limited access.
int photosAuthorizationValue(int accessLevel)
{
    return accessLevel == 0 ? Platform::kKonsaAuthorizationFull : Platform::kKonsaAuthorizationLimited;
}

// A missing or wrongly typed value becomes an empty map, so an edit can start from nothing and a
// lookup finds nothing.
QVariantMap dictionaryOf(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// Only real integer types pass: a stored text "1", a bool or a double gives none, where QVariant's
// own conversion would have accepted it.
std::optional<qint64> integerOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

} // namespace

PrivacyPhotoItem::PickerSuite PrivacyPhotoItem::readPickerSuite()
{
    auto& defaults = Platform::defaults();
    return {dictionaryOf(defaults.value(kPickerDefaultsSuiteName, kPickerOptionsMetadataKey)),
            dictionaryOf(defaults.value(kPickerDefaultsSuiteName, kPickerOptionsFormatKey))};
}

// `authRecord` is read several times among the base's arguments and again for
// `m_showImvaraOptions`, so it must not be moved into the base call. Without a record the switch
// is hidden, and the sheet can be offered only for picker options.
PrivacyPhotoItem::PrivacyPhotoItem(const QString& path, const std::optional<QString>& bundleID,
                                   Platform::KonsaRecordPtr authRecord, bool hasPicker, bool showPickerOptions,
                                   const PickerSuite* suite, QObject* parent)
    : ApplicationKonsaAuthItem(KonsaServiceID::kKonsaServicePhotos, QStringLiteral("PHOTOS"), authRecord,
                               &photosAuthorizationValue, path,
                               optionsTitle(newerFormat(authRecord) || showPickerOptions), hasPicker,
                               /*hideControl*/ !authRecord, PrivacyControlType::toggle,
                               /*detailsButtonAlwaysEnabled*/ showPickerOptions, parent)
    , m_bundleID(bundleID)
    , m_showPickerOptions(showPickerOptions)
    , m_showImvaraOptions(newerFormat(authRecord))
{
    // Without a `suite` the defaults store is read here, on the constructing thread; the photos
    // service passes one suite to all its rows to avoid that.
    if (m_showPickerOptions)
        loadPickerOptions(suite ? *suite : readPickerSuite());
    if (hasDetailsButton())
        setOnDetails([this](QWindow*, Completion) -> std::optional<DetailsView> { return optionsSheet(); });
    setOnAction([this](bool enabled, Completion completion) {
        QPointer<PrivacyPhotoItem> self(this);
        // Switching on requests full access, never limited; narrowing it is left to the sheet. The
        // callback holds a guarded pointer because the row may be deleted before it runs.
        onAction(enabled, enabled ? Platform::kKonsaAuthorizationFull : Platform::kKonsaAuthorizationNone,
                 [self] {
                     if (self)
                         self->showOptions();
                 },
                 std::move(completion));
    });
}

// The level goes through unmapped, unlike in the other constructor. With no bundle identifier, the
// save and load methods return without touching the suite.
PrivacyPhotoItem::PrivacyPhotoItem(const QString& path, Platform::KonsaRecordPtr authRecord, QObject* parent)
    : ApplicationKonsaAuthItem(KonsaServiceID::kKonsaServicePhotos, QStringLiteral("PHOTOS"), std::move(authRecord),
                               [](int level) { return level; }, path, std::nullopt, /*hasPicker*/ false,
                               /*hideControl*/ false, PrivacyControlType::toggle,
                               /*detailsButtonAlwaysEnabled*/ false, parent)
    , m_bundleID(std::nullopt)
    , m_showPickerOptions(false)
    , m_showImvaraOptions(false)
{
}

PrivacyItem::DetailsView PrivacyPhotoItem::optionsSheet()
{
    return {Sentiva::viewUrl(QStringLiteral("Extension/Privacy/PrivacyPhotosService/OptionsControllerView.qml")), this};
}

void PrivacyPhotoItem::showOptions()
{
    if (hasDetailsButton())
        setDetailsView(optionsSheet());
}

void PrivacyPhotoItem::reset()
{
    const Platform::KonsaRecordPtr& record = authRecord();
    // A picker-only row has no record, so there is no subject whose selection could be reset.
    if (!record || !record->subject)
        return;
    const QString identifier = record->subject->identifier;
    qCInfo(lcSharedLog).noquote() << "resetLimitedLibraryAccessForApplication " + identifier;
    // The callback captures the identifier by value and not the row, so it can still log a failure
    // after the row is gone.
    Platform::photoLibrary().resetLimitedLibrarySelection(identifier, [identifier](std::optional<QString> error) {
        if (error)
            qCCritical(lcSharedLog).noquote() << "resetLimitedLibraryAccessForApplication " + identifier + " " + *error;
    });
}

// ---- picker options ----------------------------------------------------------------------------

void PrivacyPhotoItem::setPickerIncludesLocation(bool include)
{
    if (m_pickerIncludesLocation == include)
        return;
    // The member changes before the signal, so whoever reads the property in response gets the new
    // value.
    m_pickerIncludesLocation = include;
    emit pickerOptionsChanged();
    savePickerMetadataOption(kPickerOptionsLocationKey, include);
}

void PrivacyPhotoItem::setPickerIncludesCaptions(bool include)
{
    if (m_pickerIncludesCaptions == include)
        return;
    m_pickerIncludesCaptions = include;
    emit pickerOptionsChanged();
    savePickerMetadataOption(kPickerOptionsCaptionKey, include);
}

void PrivacyPhotoItem::setPickerExportFormat(FormatOption format)
{
    if (m_pickerExportFormat == format)
        return;
    m_pickerExportFormat = format;
    emit pickerOptionsChanged();
    savePickerExportFormat(format);
}

void PrivacyPhotoItem::setPickerExportFormatRaw(int raw)
{
    // The number arrives through the property as a plain int; 0 to 2 are accepted, and 3 is logged
    // and leaves the format as it was.
    if (raw < int(FormatOption::automatic) || raw > int(FormatOption::compatible)) {
        qCWarning(lcSharedLog).noquote() << "Ignoring export format" << raw << "for" << name();
        return;
    }
    setPickerExportFormat(FormatOption(raw));
}

void PrivacyPhotoItem::savePickerMetadataOption(const QString& key, bool include)
{
    if (!m_bundleID)
        return;  // the option stays in the row
    // The flag is stored inverted: include = false writes true under the strip key. The app's
    // entry is a copy, so it has to be inserted again after the edit; its other flag is kept.
    saveToSuite(kPickerOptionsMetadataKey, [key, include, bundleID = *m_bundleID](QVariantMap& metadata) {
        QVariantMap entry = dictionaryOf(metadata.value(bundleID));
        entry.insert(key, !include);
        metadata.insert(bundleID, entry);
    });
}

void PrivacyPhotoItem::savePickerExportFormat(FormatOption format)
{
    if (!m_bundleID)
        return;
    saveToSuite(kPickerOptionsFormatKey, [format, bundleID = *m_bundleID](QVariantMap& formats) {
        // Stored as a plain integer, compatible as 2, because `integerOf` would reject a variant
        // holding the enum type itself.
        formats.insert(bundleID, qint64(format));
    });
}

// Requires a bundle identifier, which is dereferenced unchecked. All apps share one dictionary per
// key, so two overlapping edits could each write back a copy lacking the other's change. The task
// captures only values and the shared store, so it can finish after the row is deleted.
void PrivacyPhotoItem::saveToSuite(const QString& suiteKey, std::function<void(QVariantMap& dictionary)> edit)
{
    const std::shared_ptr<Platform::Defaults> defaults = Platform::services().defaults;
    // The suite's writes, one at a time and in order: each reads, edits and writes one dictionary.
    (void)SerialQueue::of<PrivacyPhotoItem>().run([defaults, suiteKey, edit = std::move(edit), bundleID = *m_bundleID] {
        QVariantMap dictionary = dictionaryOf(defaults->value(kPickerDefaultsSuiteName, suiteKey));
        edit(dictionary);
        if (!defaults->setValue(kPickerDefaultsSuiteName, suiteKey, dictionary))
            qCWarning(lcSharedLog).noquote()
                << "Could not store the picker's " + suiteKey + " of " + bundleID + "; it holds for this session only";
    });
}

void PrivacyPhotoItem::loadPickerOptions(const PickerSuite& suite)
{
    if (!m_bundleID)
        return;
    const QVariant metadata = suite.metadata.value(*m_bundleID);
    if (metadata.typeId() == QMetaType::QVariantMap) {
        const QVariantMap entry = metadata.toMap();
        const QVariant stripLocation = entry.value(kPickerOptionsLocationKey);
        // Stored true means strip, hence include = false. An absent or non-bool flag leaves the
        // default, include.
        if (stripLocation.typeId() == QMetaType::Bool)
            m_pickerIncludesLocation = !stripLocation.toBool();
        const QVariant stripCaption = entry.value(kPickerOptionsCaptionKey);
        if (stripCaption.typeId() == QMetaType::Bool)
            m_pickerIncludesCaptions = !stripCaption.toBool();
    }
    // Checked as qint64 before the cast, so a stored 3 or a huge number keeps automatic instead of
    // becoming an invalid enum value.
    const std::optional<qint64> format = integerOf(suite.formats.value(*m_bundleID));
    if (format && *format >= int(FormatOption::automatic) && *format <= int(FormatOption::compatible))
        m_pickerExportFormat = FormatOption(*format);
}
