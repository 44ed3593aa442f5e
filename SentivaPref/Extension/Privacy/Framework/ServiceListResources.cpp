#include "ServiceListResources.h"

#include "Platform/PropertyList.h"

namespace ServiceListResources {

std::optional<QVariantList> readKonsaServiceList(const QString& path)
{
    const QVariant root = Platform::PropertyList::readFile(path);
    if (root.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QVariantList entries = root.toList();
    for (const QVariant& entry : entries) {
        if (entry.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
    }
    return entries;
}

std::optional<Sections> readSectionServiceList(const QString& path)
{
    const QVariant root = Platform::PropertyList::readFile(path);
    if (root.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap sections = root.toMap();
    for (const QVariant& section : sections) {
        if (section.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariantMap members = section.toMap();
        for (const QVariant& value : members) {
            if (value.typeId() != QMetaType::QString)
                return std::nullopt;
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
