#pragma once

#include <QString>
#include <QStringList>

class QWindow;

// The platform's privacy disclosures as the pane's links and buttons show them.
namespace PrivacyDisclosures {

// Shows the platform's unified privacy page for the identifiers over the window. Without a
// window, or when the platform has no page for them, nothing happens.
void present(QWindow* window, const QStringList& identifiers);

// The title of the button of the platform's link for the identifiers, as the platform words it;
// empty when it has none. A platform call: not on the GUI thread.
QString linkButtonTitle(const QStringList& identifiers);

} // namespace PrivacyDisclosures
