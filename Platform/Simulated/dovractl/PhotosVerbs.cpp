/*
 * Keeps the log of photo picker presentations: adds an entry, clears the log or prints it. The
 * photos handler picks the action and passes add what follows the two leading words. The library
 * answers a change with an optional refusal, where a value means failure. Listing reads each
 * entry's fields by their expected kind and turns them into text columns.
 */
#include "Verbs.h"

#include "../SimulatedPhotoLibrary.h"
#include "../StoredValue.h"

#include <QDateTime>

namespace Dovractl {

namespace {

const QString kUsage = QStringLiteral(
    "photos picker add BUNDLE_ID [--ago SECONDS] [--options] | photos picker clear | photos picker list");

[[noreturn]] void usage()
{
    throw Failure(QStringLiteral("usage: dovractl --machine DIR ") + kUsage);
}

// Options and the bundle identifier may come in either order, so the list is taken by value and
// eaten from the front. With "com.example.app --ago 60 --options" the loop takes the name, then
// --ago together with 60, then the flag.
void add(Simulated::SimulatedPhotoLibrary& photos, QStringList args)
{
    QString bundleIdentifier;
    qint64 ago = 0;
    bool usesOptions = false;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--options")) {
            usesOptions = true;
        } else if (arg == QLatin1String("--ago")) {
            // takeFirst() needs a non-empty list, and a closing --ago has no number after it.
            if (args.isEmpty())
                usage();
            // Taking the number here keeps the next round from reading it as a bundle identifier.
            ago = seconds(args.takeFirst(), QStringLiteral("--ago"));
        } else if (arg.startsWith(QLatin1String("--")) || !bundleIdentifier.isEmpty()) {
            // Reached by an unknown option and also by a second plain word, since one call adds
            // one presentation.
            usage();
        } else {
            bundleIdentifier = checkedName(arg, QStringLiteral("BUNDLE_ID"));
        }
    }
    if (bundleIdentifier.isEmpty())
        usage();
    if (!Simulated::SimulatedPhotoLibrary::isValidBundleIdentifier(bundleIdentifier))
        throw Failure(QStringLiteral("'%1' is not a bundle identifier").arg(bundleIdentifier));
    // The sign turns an age into a past time: 60 gives the moment one minute before now.
    const QDateTime date = QDateTime::currentDateTimeUtc().addSecs(-ago);
    if (const std::optional<QString> refusal = photos.addPresentation(bundleIdentifier, date, usesOptions))
        throw Failure(*refusal);
}

// A value of an entry as one field.
QString shown(const QVariant& value)
{
    // An absent value and a false flag both print as "-", so each entry keeps its three columns.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("-");
    case QMetaType::QDateTime:
        return value.toDateTime().toUTC().toString(Qt::ISODate);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("options") : QStringLiteral("-");
    default:
        return value.toString();  // a text: read as one (StoredValue)
    }
}

void list(const Simulated::SimulatedPhotoLibrary& photos)
{
    using Platform::PhotoLibrary;
    requireReadable(photos.stateFile());
    using Simulated::StoredValue::Kind;
    for (const QVariantMap& entry : photos.pickerPresentationLog()) {
        // A client or an options flag of another kind is reported (and the verb fails).
        const auto typed = [&](const QString& key, Kind kind) {
            // read() may give nothing; the invalid QVariant put in its place is shown as "-", and
            // the rest of the line still prints.
            return shown(Simulated::StoredValue::read(entry.value(key), kind, photos.stateFile(), key).value_or(QVariant()));
        };
        print({typed(PhotoLibrary::kPickerClientKey, Kind::Text), typed(PhotoLibrary::kPickerDateKey, Kind::Date),
               typed(PhotoLibrary::kPickerUsesOptionsKey, Kind::Boolean)});
    }
}

void photos(Context& context, const QStringList& args)
{
    if (args.value(0) != QLatin1String("picker"))
        usage();
    auto& library = context.platform().photoLibrary();
    const QString sub = args.value(1);
    if (sub == QLatin1String("add")) {
        // No count check here, unlike clear and list: add takes a varying number of words and
        // judges them itself.
        add(library, args.mid(2));
    } else if (sub == QLatin1String("clear") && args.size() == 2) {
        if (const std::optional<QString> refusal = library.clearPresentations())
            throw Failure(*refusal);
    } else if (sub == QLatin1String("list") && args.size() == 2) {
        list(library);
    } else {
        usage();
    }
}

} // namespace

void addPhotosVerbs(VerbTable& table)
{
    table.push_back({QStringLiteral("photos"), kUsage, photos});
}

} // namespace Dovractl
