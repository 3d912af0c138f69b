#pragma once

class QThreadPool;

/// Gives `pool` one thread, started now, that it keeps for its whole life, and no other. Qt's
/// raster engine splits a big fill among the global pool's threads and waits for them; a pooled
/// thread that can't be started (memory ran out) leaves its part undone, and the window waits for
/// it for good. With its thread kept from the start, no later fill needs a new one. Returns once
/// the thread runs. (QThreadPool::waitForDone() lets the pool's threads go; Qt calls it on the
/// global pool only when the application ends.)
void keepOnePooledThread(QThreadPool& pool);
