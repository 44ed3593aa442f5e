#pragma once

// Gives the pages of memory that is free again back to the system, off the GUI thread. A large
// read (tens of thousands of consent records) passes through buffers that are freed once its
// records are filed; the allocator keeps their pages otherwise, and the pane would hold that
// peak for as long as it runs.
namespace FreedMemory {
void releaseSoon();
}
