#pragma once

// The process's memory allocator: plain functions, one backend per system, chosen at build time.

namespace wintext {

/// Makes every thread allocate from one shared pool, so that returnFreeMemory() reaches all free
/// memory. Call once at start-up, before a second thread exists.
void shareOneAllocationPool();

/// Gives the allocator's free memory back to the system. What is allocated afterwards comes back
/// as fresh pages, which costs time on first touch: call it after a request that made far more
/// than ordinary requests do, not after every request.
void returnFreeMemory();

}  // namespace wintext
