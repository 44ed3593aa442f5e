#include "MachineStateFile.h"

#include "Platform/PropertyList.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>

namespace Simulated {

namespace {
Q_LOGGING_CATEGORY(lcMachineState, "com.orvane.simulated.machine")
}

MachineStateFile::Contents MachineStateFile::read() const
{
    if (!QFileInfo::exists(m_path))
        return {};
    QString error;
    const QVariant root = Platform::PropertyList::readFile(m_path, &error);
    if (root.typeId() != QMetaType::QVariantMap) {
        qCWarning(lcMachineState).noquote()
            << QStringLiteral("%1 cannot be read (%2); its settings read as their defaults")
                   .arg(m_path, error.isEmpty() ? QStringLiteral("not a dictionary") : error);
        return {{}, true};
    }
    return {root.toMap(), false};
}

bool MachineStateFile::update(const std::function<void(QVariantMap& values)>& change, QString* error)
{
    Contents contents = read();
    if (contents.damaged) {
        if (error)
            *error = QStringLiteral("%1 is damaged; it was left as it is").arg(m_path);
        return false;
    }
    change(contents.values);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(Platform::PropertyList::toXml(contents.values)) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}

bool MachineStateFile::isPlainKey(const QString& key)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]{1,255}$"));
    return plain.match(key).hasMatch();
}

void MachineStateFile::reportDamagedEntry(const QString& key) const
{
    const QString shown = isPlainKey(key) ? key : QStringLiteral("(a malformed key)");
    qCWarning(lcMachineState).noquote()
        << QStringLiteral("%1: the entry %2 is damaged; it reads as its default").arg(m_path, shown);
}

} // namespace Simulated
