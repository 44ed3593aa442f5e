/*
 * Looks up and edits a table of texts held in a store file, which is given isTable() as its check
 * of the content. Lookups of one code answer none for whatever they cannot find, while reading the
 * whole table passes on the store's reason. Edits check their input first and then change the
 * table inside one store update.
 */
#include "SimulatedUniformTypes.h"

#include "Platform/SafeText.h"

namespace Simulated {

namespace {

// None means that the table is acceptable; the first entry that is not a non-empty string ends the
// check with a message naming its key.
std::optional<QString> isTable(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString || it.value().toString().isEmpty())
            return QStringLiteral("the type of %1 is not a type identifier").arg(Platform::SafeText::quoted(it.key()));
    }
    return std::nullopt;
}

} // namespace

SimulatedUniformTypes::SimulatedUniformTypes(const Machine& machine)
    : m_store(machine.path(QStringLiteral("uniform-types.plist")), StoreFile::Root::Dictionary, isTable)
{
}

std::optional<QString> SimulatedUniformTypes::typeForDeviceModelCode(const QString& modelCode) const
{
    // An unlisted code gives an invalid QVariant, so the type test below covers absence as well.
    const QVariant type = m_store.readOrEmpty().toMap().value(modelCode);
    if (type.typeId() != QMetaType::QString)
        return std::nullopt;
    return type.toString();
}

std::optional<QMap<QString, QString>> SimulatedUniformTypes::deviceModelTypes(QString* error) const
{
    const std::optional<QVariant> stored = m_store.read(error);
    if (!stored)
        return std::nullopt;
    QMap<QString, QString> table;
    const QVariantMap map = stored->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}

bool SimulatedUniformTypes::setDeviceModelType(const QString& modelCode, const std::optional<QString>& type,
                                               QString* error)
{
    // Both texts are checked before the update starts, so malformed input leaves the table as it
    // was.
    if (!Platform::SafeText::isValidIdentifier(modelCode, u"model code", error))
        return false;
    if (type && !Platform::SafeText::isValidIdentifier(*type, u"type identifier", error))
        return false;
    return m_store.update(
        [&](QVariant& stored, QString*) {
            // toMap() returns a copy, which is why the table is assigned back at the end. Removing
            // a code that is not listed does nothing and still succeeds.
            QVariantMap table = stored.toMap();
            if (type)
                table.insert(modelCode, *type);
            else
                table.remove(modelCode);
            stored = table;
            return true;
        },
        error);
}

} // namespace Simulated
