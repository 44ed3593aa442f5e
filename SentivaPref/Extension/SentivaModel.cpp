#include "SentivaModel.h"

#include "Logging.h"
#include "SecurityLog.h"

namespace Sentiva {

Model& Model::shared()
{
    static Model* instance = new Model;
    return *instance;
}

Model::Model()
{
    SecurityLog::shared().signpostEvent(SecurityLog::SignpostType::paneLoadStart, QStringLiteral("Sentiva init"));
}

void Model::revealElement(const QString& key)
{
    qCInfo(lcSharedLog).noquote() << key;
}

void Model::handleOpenParameter(const Platform::EventDescriptor& descriptor)
{
    qCInfo(lcSharedLog) << "";
    if (descriptor.data)
        revealElement(QString::fromUtf8(*descriptor.data));
}

void Model::openDocument(const QUrl& url)
{
    qCInfo(lcSharedLog).noquote() << (url.path().isEmpty() ? url.toString() : url.path());
}

void Model::willSelect()
{
    qCInfo(lcSharedLog) << "";
}

void Model::didUnselect()
{
    qCInfo(lcSharedLog) << "";
}

} // namespace Sentiva
