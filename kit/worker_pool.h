// A small pool of persistent worker threads owned by the kit, for splitting large draws
// into horizontal bands. Started on first use with one thread less than the processors
// the process may use (so `taskset -c 0` runs everything on the calling thread), at most
// 7 workers.
#ifndef KIT_WORKER_POOL_H_INCLUDED
#define KIT_WORKER_POOL_H_INCLUDED

#include <functional>

// Runs task(0) .. task(count - 1) on the workers and the calling thread, each index once,
// in no particular order, and returns when all have finished. Calls from several threads
// run one after another.
void RunOnWorkers(int count, const std::function<void(int)>& task);

// How many threads RunOnWorkers uses, the caller included.
int WorkerThreadCount();

#endif  // KIT_WORKER_POOL_H_INCLUDED
