#pragma once

#include <QByteArray>
#include <QFuture>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

// One item of a drop: the type identifiers it offers, most specific first, and how to load its
// data for one of them. A load gives the item (bytes for a URL), or none when it failed.
struct DropItemProvider {
    static inline const QString kURLType = QStringLiteral("orvane.url");
    static inline const QString kFileURLType = QStringLiteral("orvane.file-url");

    QStringList registeredTypeIdentifiers;
    std::function<QFuture<std::optional<QVariant>>(const QString& type)> loadItem;

    // The provider of a URL dropped by the window system: a file URL offers the file-URL type,
    // any other URL the URL type; the data is the URL's encoded form.
    static DropItemProvider forUrl(const QUrl& url);
};
