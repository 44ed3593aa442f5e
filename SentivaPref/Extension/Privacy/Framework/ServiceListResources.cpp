#include "ServiceListResources.h"

#include "Platform/PropertyList.h"
#include "Platform/SafeText.h"
#include "Support/Logging.h"

namespace ServiceListResources {

namespace {

// The file's root when it has the type; the reason it cannot be used is logged otherwise.
std::optional<QVariant> readRoot(const QString& path, QMetaType::Type type)
{
    QString reason;
    QVariant root = Platform::PropertyList::readFile(path, &reason);
    if (root.isValid() && root.typeId() != type)
        reason = QStringLiteral("its root is not %1").arg(type == QMetaType::QVariantList ? u"an array"_qs : u"a dictionary"_qs);
    if (!reason.isEmpty()) {
        qCWarning(lcSharedLog).noquote() << QStringLiteral("cannot read %1: %2").arg(path, Platform::SafeText::escaped(reason));
        return std::nullopt;
    }
    return root;
}

std::nullopt_t misShaped(const QString& path, const QString& reason)
{
    qCWarning(lcSharedLog).noquote() << QStringLiteral("cannot read %1: %2").arg(path, reason);
    return std::nullopt;
}

} // namespace

std::optional<QVariantList> readKonsaServiceList(const QString& path)
{
    const std::optional<QVariant> root = readRoot(path, QMetaType::QVariantList);
    if (!root)
        return std::nullopt;
    QVariantList entries = root->toList();
    for (const QVariant& entry : entries) {
        if (entry.typeId() != QMetaType::QVariantMap)
            return misShaped(path, QStringLiteral("an entry is not a dictionary"));
    }
    return entries;
}

std::optional<Sections> readSectionServiceList(const QString& path)
{
    const std::optional<QVariant> root = readRoot(path, QMetaType::QVariantMap);
    if (!root)
        return std::nullopt;
    const QVariantMap sections = root->toMap();
    for (const QVariant& section : sections) {
        if (section.typeId() != QMetaType::QVariantMap)
            return misShaped(path, QStringLiteral("a section is not a dictionary"));
        const QVariantMap members = section.toMap();
        for (const QVariant& value : members) {
            if (value.typeId() != QMetaType::QString)
                return misShaped(path, QStringLiteral("a section holds a value that is not a string"));
        }
    }
    Sections result;
    for (const QString& id : sections.value(QStringLiteral("locationServicesSection")).toMap().keys())
        result.locationServicesSection.insert(id);
    for (const QString& id : sections.value(QStringLiteral("subtitledServicesSection")).toMap().keys())
        result.subtitledServicesSection.insert(id);
    return result;
}

} // namespace ServiceListResources
