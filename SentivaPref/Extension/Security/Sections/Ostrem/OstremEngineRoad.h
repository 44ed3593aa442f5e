#pragma once

#include <QObject>

class FDEMultiUserTableDatasource;
class QWindow;
class Ostrem;
class ZVFSController;

// The Ostrem model's road over the pane's engine, and all it knows of the engine: turning
// encryption on or off (the section's button and the reveal), letting the users who cannot unlock
// the disk do so, and the two user flags read from the engine's users table. Each request asks for
// an administrator first and lends the engine the answer for that request only.
//
// GUI thread only; owned by the model.
class OstremEngineRoad : public QObject {
    Q_OBJECT

public:
    explicit OstremEngineRoad(Ostrem& model);

    // Turning encryption on or off, in the direction asked when the prompt opened.
    void promptThenToggle(bool fromNimbra);
    void promptThenAddressMultiUsers();
    // The user flags after a reading: the empty-password one now, the locked-out one a turn later
    // so that it changes after everything else of the same refresh.
    void refreshUserFlags();
    // The directory's users changed: the engine's table is fetched again.
    void usersChangedOutside();
    // Hands the engine the window sheets attach to, unless it has one.
    static void offerWindow(QWindow* window);

private:
    void toggle(bool enable, bool fromNimbra);
    void addressMultiUsers();
    // Hands the verified administrator to the engine for its request, wiped when it ends.
    void lendCredentialsTo(ZVFSController& engine);
    void refreshLockedOutUsers();
    void refreshEmptyPasswordUsers();
    // The engine's table, first fetched (off the GUI thread) when it never was; the two user
    // flags follow each fetch of it.
    FDEMultiUserTableDatasource* usersTable();
    void usersTableChanged();

    Ostrem& m_model;
};
