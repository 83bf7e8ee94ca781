// The kernel calls work from static initialisers, before or after the kernel's own files
// are initialised (the order between files is not fixed).
#include "logLib.h"
#include "semLib.h"
#include "taskLib.h"
#include "vxworksTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Constructing this object makes the kernel calls before main runs, where no test is active to
// report a failure. The outcomes are therefore kept in members that start as failures and are
// compared later by the test.
struct AtLoad {
    TASK_ID self = 0;
    STATUS mutexOps = ERROR;
    STATUS binaryOps = ERROR;
    STATUS lockOps = ERROR;
    std::string logged;

    AtLoad() {
        self = taskIdSelf();
        SEM_ID m = semMCreate(SEM_Q_PRIORITY | SEM_DELETE_SAFE | SEM_INVERSION_SAFE);
        mutexOps = (m != nullptr && semTake(m, WAIT_FOREVER) == OK && semGive(m) == OK && semDelete(m) == OK)
                       ? OK
                       : ERROR;
        SEM_ID b = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY);
        // The give must come first: the semaphore is created empty, so a take with NO_WAIT would
        // otherwise fail. The flush then runs with nobody waiting and must still answer OK.
        binaryOps = (b != nullptr && semGive(b) == OK && semTake(b, NO_WAIT) == OK && semFlush(b) == OK &&
                     semDelete(b) == OK)
                        ? OK
                        : ERROR;
        lockOps = (taskLock() == OK && taskUnlock() == OK) ? OK : ERROR;
        // Capture has to be on before logMsg and the text taken before capture goes off again.
        vxtest::consoleCapture(true);
        logMsg("at load %d\n", 1, 0, 0, 0, 0, 0);
        logged = vxtest::consoleTake();
        vxtest::consoleCapture(false);
    }
};

AtLoad atLoad;

} // namespace

TEST(StaticInit, KernelCallsWorkFromStaticInitialisers) {
    EXPECT_EQ(taskIdSelf(), atLoad.self);
    EXPECT_EQ(OK, atLoad.mutexOps);
    EXPECT_EQ(OK, atLoad.binaryOps);
    EXPECT_EQ(OK, atLoad.lockOps);
    EXPECT_EQ("at load 1\n", atLoad.logged);
}
