// Controls of the kernel stand-in for tests only: failure injection, recorded spawn
// parameters, the clock hook, the console and deferred logMsg. Product code never calls these.
#pragma once

#include "semLib.h"
#include "taskLib.h"
#include "vxWorks.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vxtest {

// Calls whose failure can be injected.
enum class Call { TaskSpawn, SemBCreate, TaskInfoGet };

// After `skip` calls that succeed, the next `count` calls of `call` (from any thread) fail as
// the kernel reports failures: taskSpawn returns TASK_ID_ERROR, semBCreate 0, taskInfoGet ERROR;
// errno is `errnoValue`. A count of 0 cancels what is left of an earlier injection.
void failNext(Call call, int count, int errnoValue, int skip = 0);

// Cancels every pending injection.
void clearFailures();

// What taskSpawn was given, kept for the life of the process (also after the task ended).
struct SpawnRecord {
    TASK_ID id = 0;
    std::string name;
    int priority = 0;
    int options = 0;
    std::size_t stackSize = 0;     // as requested
    std::size_t realStackSize = 0; // the stack the thread really got (at least 1 MiB)
    FUNCPTR entry = nullptr;
    _Vx_usr_arg_t args[10] = {};
    bool running = false;
};

// The record of a task spawned with that id; false when the id was never spawned.
bool spawnRecord(TASK_ID id, SpawnRecord& out);

// The record of the latest task spawned with that name; false when there is none.
bool spawnRecordByName(const char* name, SpawnRecord& out);

// The number of spawned tasks still running (adopted threads do not count).
int runningTasks();

// Waits (at most timeoutMs) until the spawned task has ended; true when it has.
bool waitTaskEnd(TASK_ID id, int timeoutMs);

// Sets the stack size that taskInfoGet answers for a thread the kernel did not spawn (the
// default is the thread's real stack size). ERROR for a spawned or unknown task.
STATUS setStackSize(TASK_ID id, std::size_t stackSize);

// How often the kernel's global mutex has been entered from outside (taskLock and the
// slow paths of the semaphore calls) since the process started.
std::uint64_t kernelEntries();

// The number of tasks blocked on a semaphore at this moment (0 for an invalid id).
int semWaiters(SEM_ID semId);

// Holds the next call (any thread) with this id once it has checked the id, before it acts on
// the semaphore, until semHoldRelease: a call that meets the deletion of its id.
void semHoldNext(SEM_ID semId);
bool semWaitHeld(int timeoutMs); // true once a call is held
void semHoldRelease();

// The number of freed semaphore slots waiting for reuse, and whether two ids (live or deleted)
// name one slot.
std::size_t semFreeSlots();
bool semSameSlot(SEM_ID a, SEM_ID b);

// The clock hook. In manual mode the real tick source calls no routine; clockTick runs every
// connected routine `count` times on the calling thread, in either mode.
void clockManual(bool manual);
void clockTick(unsigned count = 1);
std::size_t clockRoutines();

// The console. While captured, console output is collected instead of being written to
// standard output. Starting a capture empties the collected text.
void consoleCapture(bool on);
std::string consoleTake(); // the collected text since the last take, then empties it

// Deferred logMsg: the format pointer and the six words are kept as given and formatted only
// by logMsgFlush, as the controller's logging task does later. Turning deferral off flushes.
// At most k_logQueueDepth messages are kept: logMsg drops the next one and answers EOF.
constexpr std::size_t k_logQueueDepth = 64;
void logMsgDeferred(bool on);
std::size_t logMsgFlush();   // formats and writes the kept messages in order; returns how many
std::size_t logMsgPending(); // how many are kept
std::size_t logMsgDropped(); // how many were dropped since the process started

// Holds the next call of logMsg (from any thread) on its way in, before it formats or queues
// anything, until logMsgRelease: a caller held up just before its message reaches the log.
void logMsgHoldNext();
bool logMsgWaitHeld(int timeoutMs); // true once a call is held
void logMsgRelease();

// Captures the console for the life of the object.
class ConsoleCapture {
public:
    ConsoleCapture() { consoleCapture(true); }
    ~ConsoleCapture() { consoleCapture(false); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    std::string take() { return consoleTake(); }
};

} // namespace vxtest
