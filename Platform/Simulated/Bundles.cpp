/*
 * Builds simulated application bundles on disk and reads their information dictionary back.
 * Creation writes the dictionary, then the executable, then an icon drawn in memory, and stops at
 * the first step that fails. The dictionary's path comes from one helper for both writing and
 * reading, so the two sides agree on its place. The two readers both want a folder, but differ
 * when its dictionary cannot be read: one falls back to an empty map, the other hands the reason
 * to its caller.
 */
#include "Bundles.h"

#include "MachineFile.h"
#include "StoreFile.h"
#include "Platform/PropertyList.h"
#include "Platform/SafeFile.h"

#include <QBuffer>

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace Simulated::Bundles {

QString infoPlistPath(const QString& bundlePath) { return Platform::Bundle::infoPath(bundlePath); }

QString iconPath(const QString& bundlePath) { return Platform::Bundle::materialPath(bundlePath, QStringLiteral("Icon.png")); }

std::optional<QVariantMap> info(const QString& bundlePath)
{
    if (!QFileInfo(bundlePath).isDir())
        return std::nullopt;
    return StoreFile(infoPlistPath(bundlePath), StoreFile::Root::Dictionary).readOrEmpty().toMap();
}

std::optional<QVariantMap> readInfo(const QString& bundlePath, QString* error)
{
    // `error` must point to a string here: it is written without a null check, unlike in the
    // functions that create files.
    if (!QFileInfo(bundlePath).isDir()) {
        *error = QStringLiteral("%1 is not an application bundle").arg(bundlePath);
        return std::nullopt;
    }
    const std::optional<QVariant> value = StoreFile(infoPlistPath(bundlePath), StoreFile::Root::Dictionary).read(error);
    return value ? std::optional<QVariantMap>(value->toMap()) : std::nullopt;
}

namespace {

// A hash of the identifier that is the same in every process (Qt's own mixes in a seed drawn
// anew for each process): FNV-1a over its UTF-8 bytes.
quint32 stableHash(const QString& text)
{
    quint32 h = 2166136261u;
    for (const char byte : text.toUtf8()) {
        // Where char is signed, a byte above 0x7f would widen to a negative number and flip the
        // upper 24 bits too; the cast keeps it to the low eight. The multiplication wraps modulo
        // 2^32, as the hash wants.
        h ^= quint8(byte);
        h *= 16777619u;
    }
    return h;
}

// A distinct, text-free icon per bundle identifier: a coloured rounded square with a shape, the
// same on every run.
QImage makeIcon(const QString& bundleIdentifier)
{
    const size_t h = stableHash(bundleIdentifier);
    // The remainder keeps the hue in 0 to 359, the range fromHsv takes. A hash of 1000 gives hue
    // 280, and 1000 >> 9 is 1, so the rounded rectangle below.
    const QColor base = QColor::fromHsv(int(h % 360), 150, 210);
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, 128);
    gradient.setColorAt(0, base.lighter(120));
    gradient.setColorAt(1, base.darker(115));
    p.setBrush(gradient);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
    p.setBrush(QColor(255, 255, 255, 230));
    // The shape comes from bits 9 and 10 of the hash. With 360 hues and four shapes there are 1440
    // looks at most, so two identifiers can share one.
    switch ((h >> 9) % 4) {
    case 0:
        p.drawEllipse(QRectF(36, 36, 56, 56));
        break;
    case 1:
        p.drawRoundedRect(QRectF(36, 40, 56, 48), 8, 8);
        break;
    case 2: {
        QPainterPath path;
        path.moveTo(64, 32);
        path.lineTo(96, 92);
        path.lineTo(32, 92);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    default:
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(34, 38 + i * 20, 60, 12), 6, 6);
    }
    return image;
}

} // namespace

bool createApplication(const QString& bundlePath, const QString& bundleIdentifier, const QString& name, QString* error)
{
    // The dictionary and the path under Contents/Bin must carry the same file name, so it is made
    // once: "My App" gives "MyApp".
    const QString executable = QString(name).remove(QLatin1Char(' '));
    const QVariantMap plist{{Platform::Bundle::kIdentifierKey, bundleIdentifier},
                            {Platform::Bundle::kNameKey, name},
                            {Platform::Bundle::kExecutableKey, executable},
                            {Platform::Bundle::kKindKey, QStringLiteral("application")}};
    if (!MachineFile::write(infoPlistPath(bundlePath), Platform::PropertyList::toXml(plist), error))
        return false;
    if (!writeBundleFile(bundlePath + QStringLiteral("/Contents/Bin/") + executable,
                         "#!/bin/sh\n# simulated application\nexit 0\n", QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther,
                         error))
        return false;
    // The PNG is encoded in memory first, so the icon reaches the disk through the same writer as
    // the executable.
    QByteArray icon;
    QBuffer buffer(&icon);
    if (!buffer.open(QIODevice::WriteOnly) || !makeIcon(bundleIdentifier).save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("cannot draw the icon of %1").arg(bundlePath);
        return false;
    }
    return writeBundleFile(iconPath(bundlePath), icon, {}, error);
}

bool writeBundleFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions extra, QString* error)
{
    if (!MachineFile::write(path, bytes, error, Platform::SafeFile::Access::AsBefore))
        return false;
    // setPermissions replaces the whole set, so the present permissions are read and joined with
    // the extra ones. With none asked for, the file's permissions are left alone.
    if (!extra || QFile::setPermissions(path, QFile::permissions(path) | extra))
        return true;
    if (error)
        *error = QStringLiteral("cannot make %1 executable").arg(path);
    return false;
}

} // namespace Simulated::Bundles
