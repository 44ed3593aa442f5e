#include "StateFile.h"

#include "Platform/PropertyList.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMachineState, "com.orvane.simulated.state")

namespace Simulated {

StateFile::Contents StateFile::read() const
{
    Contents contents;
    if (!QFileInfo::exists(m_path))
        return contents;
    QString error;
    const QVariant value = Platform::PropertyList::readFile(m_path, &error);
    if (!value.isValid())
        contents.error = QStringLiteral("cannot read %1: %2").arg(m_path, error.isEmpty() ? QStringLiteral("unreadable") : error);
    else if (value.typeId() != QMetaType::QVariantMap)
        contents.error = QStringLiteral("cannot read %1: not a dictionary").arg(m_path);
    else
        contents.values = value.toMap();
    if (contents.error)
        qCWarning(lcMachineState).noquote() << *contents.error;
    return contents;
}

std::optional<QString> StateFile::update(const std::function<bool(QVariantMap& values)>& change) const
{
    Contents contents = read();
    if (contents.error)
        return contents.error;
    if (!change(contents.values))
        return std::nullopt;
    return write(contents.values);
}

std::optional<QString> StateFile::write(const QVariantMap& values) const
{
    QSaveFile file(m_path);
    const bool written = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(Platform::PropertyList::toXml(values)) >= 0 && file.commit();
    if (written)
        return std::nullopt;
    const QString error = QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString());
    qCWarning(lcMachineState).noquote() << error;
    return error;
}

bool hasControlCharacters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool isUsableIdentifier(const QString& text)
{
    return !text.isEmpty() && !hasControlCharacters(text);
}

} // namespace Simulated
