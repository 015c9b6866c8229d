#pragma once

// How the process keeps the memory it has freed.

namespace lorvane {

// Keeps memory freed by the program for its next use instead of handing it back to the system at
// once: every action reads the whole data file into a buffer of its size, and a long history's
// buffer, handed back and asked for again at each action, would cost the system's page faults and
// the zeroing of every page each time. Up to 64 MiB freed stays with the process; a buffer of up
// to 32 MiB comes from that memory. Called once, first thing in main().
void keep_freed_memory_for_reuse();

} // namespace lorvane
