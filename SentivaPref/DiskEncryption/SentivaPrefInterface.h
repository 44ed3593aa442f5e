#pragma once

class QObject;
class ZVFSController;

// The pane's interface file "SentivaPref": the disk-encryption engine with its users table and
// the forms of its users sheets (loaded when a sheet is shown). GUI thread.
namespace SentivaPrefInterface {

// Loads the file for `owner` (the disk-encryption model, which lives as long as the pane): makes
// an engine that lives as long as the owner, wakes it (it becomes the shared instance) and
// returns it; none while loading is off.
ZVFSController* load(QObject* owner);
// Tests that hand the pane an engine of their own turn loading off (it is on at start).
void setLoadingEnabled(bool enabled);

} // namespace SentivaPrefInterface
