#pragma once

#include <QSet>
#include <QString>
#include <QVariantList>

#include <optional>

// The pane bundle's two service lists, read as plain values (safe off the GUI thread).
namespace ServiceListResources {

// "KonsaServiceList": an array of dictionaries. None when the file is missing, is not an array,
// or any element is not a dictionary.
std::optional<QVariantList> readKonsaServiceList(const QString& path);

// "SectionServiceList": which service ids belong to the location and the subtitled sections.
struct Sections {
    QSet<QString> locationServicesSection;
    QSet<QString> subtitledServicesSection;
};
// None when the file is missing, is not a dictionary, or any of its values is not a dictionary
// of strings to strings.
std::optional<Sections> readSectionServiceList(const QString& path);

} // namespace ServiceListResources
