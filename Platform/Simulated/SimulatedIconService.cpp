/*
 * Finds or paints an icon for a file, a content type or a bundle identifier. A bundle identifier
 * is resolved to a path and then treated as a file; a directory's own image is preferred, and
 * everything else ends in drawGeneric, which passes symbol types on to drawSymbol. The drawings
 * are laid out on a grid of 128 by 128 units and scaled to the requested size. Nothing is cached
 * here, so each call reads or draws again.
 */
#include "SimulatedIconService.h"

#include "Bundles.h"
#include "MachineFile.h"

#include "Platform/ImageDecoding.h"

#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace Simulated {

namespace {

// DovraOS's tile palette: the tones of the system's symbol icons.
namespace Tile {
const QColor pine(0x1d, 0x6f, 0x62);
const QColor slate(0x4a, 0x5a, 0x6e);
const QColor clay(0xb0, 0x5a, 0x3c);
const QColor ochre(0xa8, 0x74, 0x12);
const QColor plum(0x7a, 0x4a, 0x78);
const QColor moss(0x5a, 0x7a, 0x2e);
const QColor teal(0x1f, 0x6f, 0x8b);
const QColor stone(0x6c, 0x67, 0x5c);
const QColor brick(0xa3, 0x3a, 0x3a);
} // namespace Tile

// The system's symbol icons ("com.orvane.graphic-icon.camera"): a coloured tile with the initial
// of the row that shows it, or a shield for the symbol that stands for privacy as a whole.
QImage drawSymbol(const QString& name, int size)
{
    struct Symbol {
        QColor colour;
        QString mark;  // empty: the shield
    };
    static const QHash<QString, Symbol> symbols{
        {QStringLiteral("location"), {Tile::teal, QStringLiteral("L")}},
        {QStringLiteral("accessibility"), {Tile::slate, QStringLiteral("A")}},
        {QStringLiteral("automation"), {Tile::stone, QStringLiteral("A")}},
        {QStringLiteral("video-camera"), {Tile::moss, QStringLiteral("C")}},
        {QStringLiteral("microphone"), {Tile::ochre, QStringLiteral("M")}},
        {QStringLiteral("screen-recording"), {Tile::brick, QStringLiteral("S")}},
        {QStringLiteral("developer-tools"), {Tile::plum, QStringLiteral("D")}},
        {QStringLiteral("privacy"), {Tile::pine, QString()}},
        {QStringLiteral("sensitive-content"), {Tile::teal, QStringLiteral("S")}},
        {QStringLiteral("intelligence"), {Tile::plum, QStringLiteral("I")}},
        {QStringLiteral("usb-c-port"), {Tile::stone, QStringLiteral("A")}},
        {QStringLiteral("ferrolet"), {Tile::ochre, QStringLiteral("F")}},
        {QStringLiteral("content-and-privacy-restrictions"), {Tile::brick, QStringLiteral("B")}},
        {QStringLiteral("remote-desktop"), {Tile::slate, QStringLiteral("R")}},
        {QStringLiteral("sarvine"), {Tile::teal, QStringLiteral("S")}},
        {QStringLiteral("diagnostics"), {Tile::clay, QStringLiteral("D")}},
        {QStringLiteral("nimbra"), {Tile::slate, QStringLiteral("N")}},
        {QStringLiteral("unknown.device"), {Tile::stone, QStringLiteral("?")}},
    };
    static const QColor others[] = {Tile::pine, Tile::moss, Tile::ochre, Tile::plum, Tile::clay, Tile::slate};
    // A symbol of no row: its own initial, on a tile picked from its name (the same on every run).
    const Symbol symbol = symbols.value(name, Symbol{others[qHash(name, 0) % std::size(others)], name.left(1).toUpper()});
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The divisor is a floating-point number because 32 / 128 in integers would be 0. At size 32
    // the factor is 0.25, and the tile of 120 units becomes 30 pixels wide.
    p.scale(size / 128.0, size / 128.0);
    p.setPen(Qt::NoPen);
    p.setBrush(symbol.colour);
    p.drawRoundedRect(QRectF(4, 4, 120, 120), 28, 28);
    if (symbol.mark.isEmpty()) {
        QPainterPath shield;
        shield.moveTo(64, 26);
        shield.lineTo(96, 38);
        shield.cubicTo(96, 72, 84, 90, 64, 104);
        shield.cubicTo(44, 90, 32, 72, 32, 38);
        shield.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(shield);
        return image;
    }
    QFont font;
    // Counted in grid units, as the painter's scale applies to text too: at size 64 the letter is
    // set at 36 pixels. A point size would depend on the resolution of the image as well.
    font.setPixelSize(72);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(4, 4, 120, 120), Qt::AlignCenter, symbol.mark);
    return image;
}

QImage drawGeneric(const QString& contentType, int size)
{
    static const QString symbolPrefixes[] = {QStringLiteral("com.orvane.graphic-icon."),
                                             QStringLiteral("com.orvane.application-icon.")};
    // What follows the prefix is the symbol's name: "com.orvane.application-icon.nimbra" is looked
    // up as "nimbra" and gives the slate tile with an N.
    for (const QString& prefix : symbolPrefixes)
        if (contentType.startsWith(prefix))
            return drawSymbol(contentType.mid(prefix.size()), size);

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 128.0, size / 128.0);
    p.setPen(Qt::NoPen);
    if (contentType.startsWith(QLatin1String("com.orvane.device."))) {
        // A computer: a screen on a stand, its tint taken from the model's type.
        static const QColor tints[] = {Tile::teal, Tile::stone, Tile::pine};
        p.setBrush(Tile::slate.darker(140));
        p.drawRoundedRect(QRectF(8, 16, 112, 76), 8, 8);
        // Three tints, so a hash of 7 gives index 1, stone. The same type keeps its tint at every
        // size.
        p.setBrush(tints[qHash(contentType, 0) % std::size(tints)]);
        p.drawRoundedRect(QRectF(14, 22, 100, 64), 4, 4);
        p.setBrush(Tile::stone.lighter(170));
        p.drawRect(QRectF(54, 92, 20, 18));
        p.drawRoundedRect(QRectF(36, 108, 56, 8), 3, 3);
    } else if (contentType == QLatin1String("orvane.folder")) {
        p.setBrush(Tile::teal.lighter(150));
        // The tab reaches down to 50 and the body starts at 40, so the body covers the tab's
        // rounded lower corners. Both need the same brush to look like one shape.
        p.drawRoundedRect(QRectF(10, 30, 50, 20), 6, 6);
        p.drawRoundedRect(QRectF(10, 40, 108, 70), 8, 8);
    } else if (contentType == QLatin1String("com.orvane.application-bundle")) {
        p.setBrush(Tile::stone.lighter(125));
        p.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
        p.setBrush(QColor(255, 255, 255, 200));
        // The squares start at 34 and 68 and are 26 wide, which leaves a gap of 8 and centres the
        // block, 34 to 94, on the grid.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawRoundedRect(QRectF(34 + col * 34, 34 + row * 34, 26, 26), 6, 6);
    } else {
        // The fallback for every type not matched above, an empty one included: a blank sheet. It
        // alone sets a pen, for its outline.
        p.setBrush(QColor(0xfb, 0xfa, 0xf7));
        p.setPen(QPen(Tile::stone.lighter(160), 3));
        p.drawRoundedRect(QRectF(24, 10, 80, 108), 6, 6);
    }
    return image;
}

} // namespace

QImage SimulatedIconService::iconForFile(const QString& path, int size) const
{
    const QFileInfo info(path);
    // isDir follows symbolic links, so a link to a directory is treated as one. A path that does
    // not exist is no directory and gets the blank sheet.
    if (info.isDir()) {
        // Read as a file of the machine: a named pipe or a link out there is no icon.
        QByteArray bytes;
        QString error;
        const bool read = MachineFile::read(Bundles::iconPath(path), Platform::SafeFile::kMaxStateFileBytes, &bytes, &error)
                          == Platform::SafeFile::Found::File;
        // A failed read and bytes that do not decode both leave a null image, and the drawn icons
        // take over; the error text is dropped.
        const QImage own = read ? Platform::ImageDecoding::fromData(bytes) : QImage();
        // Keeps the proportions, so the result need not be square: an image of 200 by 100 asked
        // for at 64 comes back as 64 by 32.
        if (!own.isNull())
            return own.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Asked only after the own image, which therefore also wins for a directory that is no
        // application.
        if (m_workspace->isApplication(path) == true)
            return drawGeneric(QStringLiteral("com.orvane.application-bundle"), size);
        return drawGeneric(QStringLiteral("orvane.folder"), size);
    }
    return drawGeneric(QStringLiteral("orvane.data"), size);
}

QImage SimulatedIconService::iconForContentType(const QString& contentType, int size) const
{
    return drawGeneric(contentType, size);
}

QImage SimulatedIconService::iconForBundleIdentifier(const QString& bundleID, int size) const
{
    const QString path = m_workspace->applicationPath(bundleID);
    // Without this check the empty path would reach iconForFile and come back as a blank sheet
    // instead of an application tile.
    if (path.isEmpty())
        return drawGeneric(QStringLiteral("com.orvane.application-bundle"), size);
    return iconForFile(path, size);
}

} // namespace Simulated
