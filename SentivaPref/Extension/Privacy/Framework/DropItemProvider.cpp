/*
 * Wraps a URL as a drop item whose loader ignores the requested type and returns an already
 * finished future holding the URL's encoded bytes.
 */
#include "DropItemProvider.h"

#include <QPromise>

DropItemProvider DropItemProvider::forUrl(const QUrl& url)
{
    DropItemProvider provider;
    provider.registeredTypeIdentifiers = {url.isLocalFile() ? kFileURLType : kURLType};
    provider.loadItem = [encoded = url.toEncoded()](const QString&) {
        QPromise<std::optional<QVariant>> promise;
        promise.start();
        promise.addResult(std::optional<QVariant>(QVariant(encoded)));
        promise.finish();
        return promise.future();
    };
    return provider;
}
