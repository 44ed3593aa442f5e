/*
 * Turns a migration status into text through Qt's enum reflection.
 */
#include "OstremMigrationStatus.h"

#include <QMetaEnum>

QString OstremMigrationStatus::description() const
{
    const QString name = QString::fromLatin1(QMetaEnum::fromType<Kind>().valueToKey(int(kind)));
    // Finished kinds have no meaningful substate; operator== ignores it too.
    if (kind != Kind::converting && kind != Kind::reverting)
        return name;
    return QStringLiteral("%1(%2)").arg(name, QString::fromLatin1(QMetaEnum::fromType<RunningStatus>().valueToKey(int(substate))));
}
