#pragma once

#include <QtGlobal>

// Where downloaded apps may come from, as the security section offers it. A value of another
// integer (one the platform does not offer) stands for itself.
enum AllowedAppSources : qintptr {
    AllowedAppSourcesBazari = 0,                        // only apps from Bazari, the platform's marketplace
    AllowedAppSourcesBazariAndVetted = 1,               // Bazari and vetted apps
    AllowedAppSourcesBazariAndIdentifiedDevelopers = 2, // Bazari and identified developers
    AllowedAppSourcesAnywhere = 3,                      // apps from anywhere (assessment off)
};
