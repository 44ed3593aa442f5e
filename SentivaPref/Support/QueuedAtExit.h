#pragma once

namespace Sentiva {

// When the application object goes, Qt deletes the events still queued for the GUI thread with
// that thread's event list locked, after it has waited for the shared pool. A destructor run
// then that posts (a load's token held by a queued step, a completion, an object the step owns)
// waits for that lock for good, and so does a background step that waits on the GUI thread while
// the pool is waited for.
//
// Once this was called, the application's end first deletes the queued events outside the lock,
// together with whatever their destructors post, until the shared pool is idle and nothing is
// queued: what Qt deletes afterwards is only what its own teardown posts. Nothing queued is
// delivered any more then. GUI thread; calling it again does nothing.
void deleteQueuedEventsAtExit();

} // namespace Sentiva
