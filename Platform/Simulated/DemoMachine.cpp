#include "DemoMachine.h"

#include "SimulatedDeviceFacts.h"
#include "SimulatedDirectoryService.h"
#include "SimulatedFeatureFlags.h"
#include "SimulatedPlatform.h"
#include "SimulatedWorkspace.h"

#include "Platform/Secret.h"

#include <QRandomGenerator>

#include <cstdio>

namespace Simulated::DemoMachine {

const std::vector<DemoApp>& demoApps()
{
    static const std::vector<DemoApp> apps{
        {"com.orvane.Fotalia", "Fotalia", false},
        {"com.orvane.Terminal", "Terminal", true},
        {"com.orvane.Notiva", "Notiva", false},
        {"com.brightcast.studio", "Brightcast Studio", false},
        {"com.chatterly.desktop", "Chatterly", true},
        {"com.codelane.ide", "Codelane", false},
        {"com.framewise.editor", "Framewise", false},
        {"com.ledgerly.finance", "Ledgerly", false},
        {"com.meetly.client", "Meetly", true},
        {"com.scribbla.app", "Scribbla", false},
        {"com.tunebox.player", "Tunebox", false},
        {"com.voxa.recorder", "Voxa Recorder", false},
        {"com.zapshot.capture", "Zapshot", false},
    };
    return apps;
}

namespace {

void seedFlags(SimulatedFeatureFlags& flags, bool demo)
{
    // The pane's newer layout and the features the demo shows.
    flags.setEnabled(QStringLiteral("SentivaPref"), QStringLiteral("Vyndo"), demo);
    flags.setEnabled(QStringLiteral("Basiva"), QStringLiteral("BasivaPasteboardVerification"), demo);
    flags.setEnabled(QStringLiteral("Telvaro"), QStringLiteral("Ruvello"), demo);
}

// A password for a demo user: the one given in ZEMVAR_DEMO_PASSWORD, or a new random one.
QByteArray demoPassword(bool* generated)
{
    QByteArray password = qgetenv("ZEMVAR_DEMO_PASSWORD");
    *generated = password.isEmpty();
    if (!*generated)
        return password;
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
    for (int group = 0; group < 3; ++group) {
        if (group > 0)
            password.append('-');
        for (int i = 0; i < 4; ++i)
            password.append(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    }
    return password;
}

// One administrator and one standard user. Passwords are printed once, here, when they were made up.
bool seedUsers(SimulatedDirectoryService& directory, QString* error)
{
    for (const DemoUser& user : demoUsers()) {
        bool generated = false;
        QByteArray password = demoPassword(&generated);
        const QString name = QString::fromLatin1(user.name);
        const bool added = directory.addUser(name, QString::fromLatin1(user.fullName), password, user.administrator, error);
        if (added && generated)
            std::fprintf(stderr, "demo machine: %s user %s has the password %s\n",
                         user.administrator ? "administrator" : "standard", user.name, password.constData());
        Platform::wipe(password);
        if (!added)
            return false;
    }
    return true;
}

} // namespace

const std::vector<DemoUser>& demoUsers()
{
    static const std::vector<DemoUser> users{
        {"morgan", "Morgan Lee", true},
        {"sam", "Sam Rivera", false},
    };
    return users;
}

bool seed(const Machine& machine, const SeedOptions& options, QString* error)
{
    if (machine.exists()) {
        *error = QStringLiteral("%1 already holds a machine").arg(machine.root());
        return false;
    }
    if (!machine.create()) {
        *error = QStringLiteral("cannot create a machine in %1").arg(machine.root());
        return false;
    }
    SimulatedPlatform platform(machine.root());
    platform.deviceFacts().setFact(QStringLiteral("RegionCode"), QStringLiteral("US"));
    seedFlags(platform.featureFlags(), options.content == Content::Demo);

    switch (options.content) {
    case Content::Empty:
        break;
    case Content::Demo:
        if (!seedUsers(platform.directory(), error))
            return false;
        for (const DemoApp& app : demoApps()) {
            const QString id = QString::fromLatin1(app.bundleIdentifier);
            if (platform.workspace().installApplication(id, QString::fromLatin1(app.name)).isEmpty()) {
                *error = QStringLiteral("cannot install %1").arg(id);
                return false;
            }
            if (app.running)
                platform.workspace().launchApplication(id);
        }
        break;
    case Content::Large:
        for (int i = 0; i < options.largeAppCount; ++i) {
            const QString number = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
            if (platform.workspace()
                    .installApplication(QStringLiteral("com.generated.app") + number, QStringLiteral("App ") + number)
                    .isEmpty()) {
                *error = QStringLiteral("cannot install generated app %1").arg(number);
                return false;
            }
        }
        break;
    }
    return true;
}

} // namespace Simulated::DemoMachine
