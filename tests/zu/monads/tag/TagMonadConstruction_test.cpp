// A tag whose construction fails at any step leaves nothing behind: no connection, nothing
// joined to its source, no receiver on the queue, and (checked by the address sanitizer's leak
// check) no allocation. Its own executable, for the failing operator new.
#include "zu/monads/tag/TagMonad.h"

#include "support/FailingNew.h"

#include "TagMonadTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace tagtest;
using namespace zu::monads::tag;

TEST_F(TagTest, AConstructorFailingAtEachAllocationLeavesNothing) {
#if !ZU_TEST_FAILING_NEW
    GTEST_SKIP() << "allocation failures cannot be injected here";
#endif
    testsupport::CallLog log;
    testsupport::FakeEndPoint<double, true> source("source", log);
    connect.node = &source;
    // Every step of the construction has work: up front, deadbands, scaling, an initial value.
    const VarData attributes = QrxTag({{Id(103), Code(k_UpFrontCode)},
                                       {Id(107), VarData(0.1)},
                                       {Id(111), Dict({{Id(300), VarData(true)}})},
                                       {Id(108), Code(k_InitialValueCode)},
                                       {Id(109), VarData(5.0)}});
    int failures = 0;
    int failuresAfterJoining = 0; // the source was joined when the failure came
    for (int n = 1; n < 10000; ++n) {
        SCOPED_TRACE(n);
        TagMonad* tag = nullptr;
        g_failAllocation = n;
        try {
            tag = new TagMonad(nullptr, attributes, &host, VarData());
        } catch (...) {
        }
        g_failAllocation = 0;
        if (tag != nullptr) {
            EXPECT_TRUE(tag->getInputItem()->hasReadableStream());
            tag->release();
            break;
        }
        ++failures;
        for (const testsupport::Call& call : log.calls) {
            if (call.op == "connectOutput") {
                ++failuresAfterJoining;
                break;
            }
        }
        EXPECT_EQ(0, connect.log.live);
        EXPECT_EQ(nullptr, source.out);
        EXPECT_EQ(nullptr, source.in);
        EXPECT_EQ(nullptr, source.upstream);
        EXPECT_EQ(nullptr, source.downstream);
        EXPECT_EQ(0, pump());
        connect.log.calls.clear();
        log.clear();
    }
    EXPECT_LT(10, failures);
    EXPECT_LT(0, failuresAfterJoining);
    EXPECT_EQ(0, connect.log.live);
}

} // namespace
