/*
 * Passes identifiers to the platform's disclosure service, either to present its page over a
 * window or to read its link title.
 */
#include "PrivacyDisclosures.h"

#include "Platform/Platform.h"
#include "Platform/PrivacyDisclosure.h"

#include <QWindow>

namespace PrivacyDisclosures {

void present(QWindow* window, const QStringList& identifiers)
{
    if (!window)
        return;
    std::unique_ptr<Platform::PrivacyDisclosurePresenter> presenter =
        Platform::privacyDisclosure().unifiedPresenter(identifiers);
    if (!presenter)
        return;
    // The window is set first, so that present() has it when the page goes up.
    presenter->setPresentingWindow(window);
    presenter->present();
}

QString linkButtonTitle(const QStringList& identifiers)
{
    return Platform::privacyDisclosure().linkButtonTitle(identifiers).value_or(QString());
}

} // namespace PrivacyDisclosures
