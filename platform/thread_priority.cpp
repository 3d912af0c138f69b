#include "platform/thread_priority.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

namespace platform {
namespace {

// From linux/ioprio.h, which not every system's headers carry.
constexpr int IoprioWhoProcess = 1;  // with 0: the calling thread
constexpr int IoprioClassIdle = 3;
constexpr int IoprioClassShift = 13;
constexpr int LowestCpuPriority = 19;

}  // namespace

void lowerThisThreadsPriority() {
  ::syscall(SYS_ioprio_set, IoprioWhoProcess, 0, IoprioClassIdle << IoprioClassShift);
  // On Linux a thread id names just that thread here.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), LowestCpuPriority);
}

void nameThisThread(const char* name) {
  char kept[16] = {};
  for (std::size_t at = 0; at + 1 < sizeof kept && name[at] != '\0'; ++at)
    kept[at] = name[at];
  ::pthread_setname_np(::pthread_self(), kept);
}

}  // namespace platform
