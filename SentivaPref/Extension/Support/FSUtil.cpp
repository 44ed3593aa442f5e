#include "FSUtil.h"

#include "Platform/Bundle.h"
#include "Platform/IconService.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"

#include <QFile>

#include <sys/stat.h>

QImage FSUtil::icon(const QString& path, int size)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
        return Platform::icons().iconForFile(path, size);
    return Platform::icons().iconForContentType(QStringLiteral("com.orvane.application-bundle"), size);
}

QString FSUtil::displayName(const QString& path)
{
    auto& workspace = Platform::workspace();
    // Only the three letters are compared: a tool whose name merely ends in "app" counts too.
    // An application's name is its file's, so its information is not read.
    if (path.endsWith(QLatin1String("app")) || workspace.isApplication(path).value_or(false))
        return workspace.displayName(path);
    if (const std::optional<QVariantMap> bundle = workspace.bundleInfo(path)) {
        const QVariant name = bundle->value(Platform::Bundle::kDisplayNameKey);
        if (name.typeId() == QMetaType::QString)
            return name.toString();
    }
    return workspace.displayName(path);
}
