// The main list's navigation: the stack of pages it shows and the reveal requests that move it.

#include "MainSettingsListModel.h"

#include "Support/Logging.h"
#include "PaneEngine.h"
#include "Platform/Platform.h"
#include "Platform/PlatformPages.h"
#include "Platform/SettingsHost.h"
#include "Privacy/Framework/PrivacyService.h"
#include "Privacy/Framework/PrivacyServicesProvider.h"
#include "Security/SecurityItemsManager.h"
#include "Security/Sections/BastraMode/BastraMode.h"
#include "Security/Sections/Ostrem/Ostrem.h"
#include "SentivaModel.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

// ---- navigation stack ---------------------------------------------------------------------

MainListDestination MainSettingsListModel::destination(const QVariant& value) const
{
    MainListDestination destination;
    if (value.metaType() == QMetaType::fromType<SecurityItemType>()) {
        SecurityItemsManager* items = securityItemsManager();
        SecurityItem* item = nullptr;
        switch (value.value<SecurityItemType>()) {
        case SecurityItemType::ostrem: item = items->ostremItem(); break;
        case SecurityItemType::inputAccessories: item = items->inputAccessoriesItem(); break;
        case SecurityItemType::bastraMode: item = items->bastraModeItem(); break;
        case SecurityItemType::ferrolet: return destination;
        }
        destination.title = item->title();
        destination.historyType = item->iconIdentifier();
        if (item->type() == SecurityItemType::inputAccessories) {
            // The platform's own page; without one the page stays empty.
            if (const std::optional<Platform::PlatformPage> page =
                    Platform::platformPages().page(Platform::PlatformPages::kAccessorySecurity)) {
                destination.source = page->source;
                destination.model = page->model;
            }
            return destination;
        }
        if (item->type() == SecurityItemType::ostrem) {
            destination.source = Sentiva::viewUrl(QStringLiteral("Extension/Security/Sections/Ostrem/OstremSection.qml"));
            destination.model = &items->ostrem();
            return destination;
        }
        if (item->type() == SecurityItemType::bastraMode && m_model) {
            destination.source = Sentiva::viewUrl(QStringLiteral("Extension/Security/Sections/BastraMode/BastraModeSection.qml"));
            destination.model = m_model->bastraMode();
            return destination;
        }
        destination.source = Sentiva::viewUrl(QStringLiteral("Extension/Security/SecurityItemPage.qml"));
        destination.model = item;
        return destination;
    }
    if (value.metaType() == QMetaType::fromType<MainListDestination>())
        return value.value<MainListDestination>();
    if (value.typeId() != QMetaType::QString)
        return destination;
    PrivacyServicesProvider* provider = privacyProvider();
    PrivacyService* service = provider ? provider->serviceWithID(value.toString()) : nullptr;
    if (!service)
        return destination;
    const ServiceContentView content = service->contentView();
    destination.source = content.source;
    destination.model = content.model;
    destination.title = service->name();
    destination.historyType = service->iconTypeID();
    return destination;
}

MainListDestination MainSettingsListModel::destinationAt(int index) const
{
    if (!m_model || index < 0 || index >= m_model->navigationPath().size())
        return {};
    return destination(m_model->navigationPath().at(index));
}

int MainSettingsListModel::pathLength() const
{
    return m_model ? int(m_model->navigationPath().size()) : 0;
}

int MainSettingsListModel::syncStack()
{
    const QVariantList path = m_model ? m_model->navigationPath() : QVariantList();
    qsizetype kept = 0;
    while (kept < path.size() && kept < m_shownPath.size() && path.at(kept) == m_shownPath.at(kept))
        ++kept;
    m_shownPath = path;
    return int(kept);
}

QQuickItem* MainSettingsListModel::createPage(const MainListDestination& destination, QQuickItem* parentItem)
{
    if (destination.isEmpty() || !parentItem)
        return nullptr;
    QQmlEngine* engine = qmlEngine(parentItem);
    if (!engine)
        return nullptr;
    QQmlComponent component(engine, destination.source);
    QObject* object = component.beginCreate(engine->rootContext());
    if (!object) {
        qCWarning(lcPane).noquote() << component.errorString();
        return nullptr;
    }
    // Every page takes the object it shows as `model`, and this list as `navigator` when it leads
    // to pages of its own. A page without a writable `model` that can hold the object is not
    // shown: it would come up empty, or with its object somewhere it is not read.
    QVariantMap initial;
    if (QObject* shown = destination.modelObject()) {
        const QMetaObject* meta = object->metaObject();
        const QMetaProperty property = meta->property(meta->indexOfProperty("model"));
        const QMetaObject* accepts = property.metaType().metaObject();
        if (!property.isValid() || !property.isWritable() || !accepts || !shown->metaObject()->inherits(accepts)) {
            qCWarning(lcPane).noquote() << destination.source.toString() + QStringLiteral(" takes no `model` for a ")
                                               + QString::fromLatin1(shown->metaObject()->className());
            delete object;
            return nullptr;
        }
        initial.insert(QStringLiteral("model"), QVariant::fromValue(shown));
    }
    if (object->metaObject()->indexOfProperty("navigator") >= 0)
        initial.insert(QStringLiteral("navigator"), QVariant::fromValue(this));
    component.setInitialProperties(object, initial);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item) {
        // The page goes with the stack's page that holds it, when the stack lets go of that one:
        // never at a moment the script collector picks, such as while another page is made.
        item->setParent(parentItem);
        item->setParentItem(parentItem);
    }
    component.completeCreate();
    if (!item) {
        delete object;
        return nullptr;
    }
    return item;
}

// ---- reveal requests ----------------------------------------------------------------------

void MainSettingsListModel::scroll(const ScrollNavKey& key, QObject* proxy)
{
    QString printed;
    if (proxy)
        QDebug(&printed).nospace() << proxy;
    else
        printed = QStringLiteral("none");
    qCInfo(lcSharedLog).noquote() << QStringLiteral("scroll to: ") + key.description() + QStringLiteral(" with proxy: ")
                                         + printed;
    if (key.kind == ScrollNavKey::Kind::none)
        return;
    if (proxy)
        QMetaObject::invokeMethod(proxy, "scrollToIdentity", Q_ARG(QVariant, QVariant(viewIdentity(key))));
    if (m_model)
        m_model->setScrollToPublisher(ScrollNavKey::none());
}

void MainSettingsListModel::switchToSubpane()
{
    if (!m_model || !m_model->switchToSubpaneExtensionID())
        return;
    const QString id = *m_model->switchToSubpaneExtensionID();
    qCInfo(lcSharedLog).noquote() << QStringLiteral("Switching to ") + id;
    if (Platform::SettingsHost* host = m_model->settingsHost())
        host->switchToExtension(id);
    m_model->setSwitchToSubpaneExtensionID(std::nullopt);
}
