#pragma once

#include <QStringList>

#include <memory>
#include <optional>

class QWindow;

namespace Platform {

// A sheet of the platform's unified privacy page for some data-and-privacy identifiers.
class PrivacyDisclosurePresenter {
public:
    virtual ~PrivacyDisclosurePresenter() = default;
    virtual void setPresentingWindow(QWindow* window) = 0;
    virtual void present() = 0;
};

// The platform's privacy disclosures: explains how data is used, by identifier.
class PrivacyDisclosure {
public:
    virtual ~PrivacyDisclosure() = default;
    // A presenter of the unified page for the identifiers, or null when the platform has none.
    virtual std::unique_ptr<PrivacyDisclosurePresenter> unifiedPresenter(const QStringList& identifiers) = 0;
    // The localized button title of the privacy flow of the disclosure link for the identifiers;
    // none when the platform has no link for them, or the link has no bundle, privacy flow or title.
    virtual std::optional<QString> linkButtonTitle(const QStringList& identifiers) const = 0;
};

} // namespace Platform
