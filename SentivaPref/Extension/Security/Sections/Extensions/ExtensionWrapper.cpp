/*
 * Puts one face on three kinds of record by visiting the variant each wrapper holds. A switch
 * change enters at setIsOn(), which keeps the value for the view and passes it through
 * setEnabled() into the shared record, so whoever else holds that record sees it too. The reading
 * methods go the other way, picking fields from the record the wrapper holds and giving an empty
 * text or false where its kind has none.
 */
#include "ExtensionWrapper.h"

namespace {

// Merges several lambdas into one visitor, one per alternative. Adding an alternative to Record
// breaks the std::visit calls at compile time until they handle it, while the getters that test
// one kind after another would silently give their empty result.
template<class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

} // namespace

ExtensionWrapper::ExtensionWrapper(Record extension, QObject* parent) : QObject(parent), m_extension(std::move(extension))
{
    // The signal this sends goes out before a receiver can have connected, so the starting value
    // must be read from isOn().
    setIsOn(extensionIsEnabled());
}

ExtensionWrapper::Record ExtensionWrapper::record(const Platform::ExtensionApprovalRecord& pending)
{
    // The item's own type picks the alternative. The record is a fresh copy, so later switching
    // changes the wrapper's record and not the list that was passed in.
    return std::visit(
        [](const auto& item) -> Record { return std::make_shared<std::decay_t<decltype(item)>>(item); }, pending);
}

void ExtensionWrapper::setIsOn(bool on)
{
    m_isOn = on;
    // The record is written before the signal, so a handler finds isOn() and extensionIsEnabled()
    // in agreement.
    setExtensionIsEnabled(on);
    emit isOnChanged();
}

bool ExtensionWrapper::extensionIsEnabled() const
{
    // The visitor dereferences without a check, so a wrapper must be created with a non-null
    // pointer.
    return std::visit(Overloaded{[](const std::shared_ptr<Platform::KernelExtensionPolicyItem>& r) { return r->allowed; },
                                 [](const std::shared_ptr<Platform::SystemExtensionPolicyItem>& r) { return r->enabled; },
                                 [](const std::shared_ptr<MockExtension>& r) { return r->isEnabled(); }},
                      m_extension);
}

void ExtensionWrapper::setExtensionIsEnabled(bool enabled)
{
    setEnabled(m_extension, enabled);
}

void ExtensionWrapper::setEnabled(const Record& record, bool enabled)
{
    // The const covers the pointer, not the record behind it, which does change. Calling this
    // directly leaves a wrapper's m_isOn as it was and sends no signal; setIsOn() keeps the two in
    // step.
    std::visit(Overloaded{[enabled](const std::shared_ptr<Platform::KernelExtensionPolicyItem>& r) { r->allowed = enabled; },
                          [enabled](const std::shared_ptr<Platform::SystemExtensionPolicyItem>& r) { r->enabled = enabled; },
                          [enabled](const std::shared_ptr<MockExtension>& r) { r->setIsEnabled(enabled); }},
               record);
}

QString ExtensionWrapper::id() const
{
    return std::visit(
        Overloaded{[](const std::shared_ptr<Platform::KernelExtensionPolicyItem>& r) {
                       // With no separator between the parts, developer "Dev", no path and bundles
                       // "a" and "b" give "Deva:b". Different records can therefore run together
                       // to the same text.
                       return r->developerName + r->applicationPath.value_or(QString())
                              + r->bundleIdentifiers.join(QLatin1Char(':'));
                   },
                   [](const std::shared_ptr<Platform::SystemExtensionPolicyItem>& r) { return r->identifier; },
                   [](const std::shared_ptr<MockExtension>& r) { return r->name(); }},
        m_extension);
}

QString ExtensionWrapper::description() const
{
    return std::visit(
        Overloaded{[](const std::shared_ptr<Platform::KernelExtensionPolicyItem>& r) {
                       return r->developerName + QLatin1Char('/') + r->bundleIdentifiers.join(QLatin1Char(':'));
                   },
                   [](const std::shared_ptr<Platform::SystemExtensionPolicyItem>& r) {
                       return r->applicationName + QLatin1Char('/') + r->developerName;
                   },
                   [](const std::shared_ptr<MockExtension>& r) { return QStringLiteral("[MOCK] ") + r->name(); }},
        m_extension);
}

QString ExtensionWrapper::developerName() const
{
    if (const auto kernel = kernelExtension())
        return kernel->developerName;
    if (const auto system = systemExtension())
        return system->developerName;
    return {};
}

QString ExtensionWrapper::applicationName() const
{
    if (const auto kernel = kernelExtension())
        return kernel->applicationName.value_or(QString());
    if (const auto system = systemExtension())
        return system->applicationName;
    return {};
}

QString ExtensionWrapper::iconPath() const
{
    if (const auto kernel = kernelExtension())
        return kernel->applicationPath.value_or(QString());
    if (const auto system = systemExtension()) {
        const std::optional<QUrl>& url = system->containingApplicationURL;
        return url && url->isLocalFile() ? url->toLocalFile() : QString();
    }
    return {};
}

bool ExtensionWrapper::pendingUpgrade() const
{
    const auto kernel = kernelExtension();
    // System and test records always answer false here, as kernelExtension() is null for them.
    return kernel && kernel->pendingUpgrade;
}

bool ExtensionWrapper::restartRequired() const
{
    if (const auto kernel = kernelExtension())
        return kernel->restartRequired;
    if (const auto system = systemExtension())
        return system->restartRequired;
    return false;
}

QString ExtensionWrapper::name() const
{
    const auto mock = mockExtension();
    return mock ? mock->name() : QString();
}

std::shared_ptr<Platform::KernelExtensionPolicyItem> ExtensionWrapper::kernelExtension() const
{
    // get_if gives null when another kind is held. Otherwise the returned pointer shares
    // ownership, so changes made through it reach this wrapper's record.
    const auto* kernel = std::get_if<std::shared_ptr<Platform::KernelExtensionPolicyItem>>(&m_extension);
    return kernel ? *kernel : nullptr;
}

std::shared_ptr<Platform::SystemExtensionPolicyItem> ExtensionWrapper::systemExtension() const
{
    const auto* system = std::get_if<std::shared_ptr<Platform::SystemExtensionPolicyItem>>(&m_extension);
    return system ? *system : nullptr;
}

std::shared_ptr<MockExtension> ExtensionWrapper::mockExtension() const
{
    const auto* mock = std::get_if<std::shared_ptr<MockExtension>>(&m_extension);
    return mock ? *mock : nullptr;
}
