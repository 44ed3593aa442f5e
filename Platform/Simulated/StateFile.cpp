#include "StateFile.h"

#include "Platform/PropertyList.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>

namespace Simulated {

namespace {
Q_LOGGING_CATEGORY(lcStateFile, "com.orvane.simulated.state")
} // namespace

std::optional<QVariantMap> StateFile::read() const
{
    if (!QFileInfo::exists(m_path))
        return QVariantMap();
    QString error;
    const QVariant state = Platform::PropertyList::readFile(m_path, &error);
    if (state.typeId() != QMetaType::QVariantMap) {
        qCWarning(lcStateFile).noquote() << "cannot read" << m_path << ':'
                                         << (error.isEmpty() ? QStringLiteral("not a dictionary") : error);
        return std::nullopt;
    }
    return state.toMap();
}

bool StateFile::write(const QVariantMap& state) const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(Platform::PropertyList::toXml(state)) < 0 || !file.commit()) {
        qCWarning(lcStateFile).noquote() << "cannot write" << m_path << ':' << file.errorString();
        return false;
    }
    return true;
}

bool hasControlCharacters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace Simulated
