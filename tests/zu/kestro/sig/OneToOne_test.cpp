/*
 * Puts a OneToOne adapter between recording fakes and checks where it passes calls and queries,
 * and what is left after disconnecting or release. Control calls and reading queries go up to the
 * input, while the writable query and time group changes go down to the output. The adapter puts
 * no stream of its own in between, so a neighbour works directly on the far side's stream. Tests
 * create nodes with new and end them with release, and the fixture then checks that none is left.
 * The last test repeats the linking on a class that reaches the adapter by two inheritance paths.
 */
#include "zu/kestro/sig/OneToOne.h"

#include "support/NoLiveValues.h"
#include "support/wiring/CallLog.h"
#include "support/wiring/FakeEndPoint.h"
#include "support/wiring/Hop.h"

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/TimeGroup.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zu::kestro;
using namespace zu::kestro::sig;
using testsupport::CallLog;
using testsupport::FakeEndPoint;
using testsupport::LinkHop;

namespace {

using Fake = FakeEndPoint<double, true>;

class PassThrough : public testsupport::NoLiveValues {
protected:
    // Each test has to release the nodes it made. A leftover node fails here, and it would also
    // upset the tests that expect exact node counts.
    void TearDown() override {
        EXPECT_EQ(0, LiveWiringNodes());
        NoLiveValues::TearDown();
    }
};

// An adapter that watches its connectOutput, as a filter or converter overrides it.
class Watching : public OneToOne {
public:
    ISource* connectOutput(ISink* sink) override {
        seen.push_back(sink);
        // The base call is what stores the output; an override that left it out would see the sink
        // but not link it.
        return OneToOne::connectOutput(sink);
    }
    std::vector<ISink*> seen;
};

// The two halves of a converter share one pass-through node.
class PushHalf : public virtual OneToOne {
public:
    int pushes = 0;
};
class PullHalf : public virtual OneToOne {
public:
    int pulls = 0;
};
// Both halves inherit OneToOne virtually, so there is one node here. With plain inheritance there
// would be two, and a conversion to OneToOne would be ambiguous.
class Converter : public PushHalf, public PullHalf {};

} // namespace

TEST_F(PassThrough, AnAdapterIsItsOwnRecordsOwnerWithThreeFaces) {
    auto* a = new OneToOne;
    EXPECT_EQ(1, LiveWiringNodes());
    IDataItem* const item = a;
    // The adapter carries the record's fields itself, which is why LinkHop can later be given *a
    // where a fake gives its record.
    EXPECT_EQ(item, a->owner);
    EXPECT_EQ(k_StreamNone, a->streamInfo.inputType);
    EXPECT_EQ(k_StreamNone, a->streamInfo.outputType);
    EXPECT_EQ(0u, a->streamInfo.flags);
    EXPECT_EQ(nullptr, a->sinks);
    EXPECT_EQ(nullptr, a->sources);
    EXPECT_EQ(static_cast<ISink*>(a), a->getSink());
    EXPECT_EQ(static_cast<ISource*>(a), a->getSource());
    EXPECT_EQ(static_cast<IRequestSource*>(static_cast<ISource*>(a)), a->getRequestSource());
    // The source face is also the request face at the same address.
    EXPECT_EQ(static_cast<void*>(a->getSource()), static_cast<void*>(a->getRequestSource()));
    item->release();
}

// activate, deactivate, escape, getReadable and getTimeGroup by the input the adapter has.
TEST_F(PassThrough, UpstreamTrafficGoesToTheInput) {
    struct Case {
        const char* name;
        bool full;    // a full hop from "full"
        bool request; // a request hop from "req"
        // The names expected in the log, in call order; empty when nobody is to be called.
        std::vector<std::string> control;
        bool reads; // getReadable and getTimeGroup reach the full input
    };
    const Case cases[] = {
        {"no input", false, false, {}, false},
        {"full input", true, false, {"full.activate", "full.deactivate", "full.escape"}, true},
        {"request input", false, true, {"req.activate", "req.deactivate", "req.escape"}, false},
        // connectInput leaves a request input alone; the full input wins.
        {"both", true, true, {"full.activate", "full.deactivate", "full.escape"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallLog log;
        Fake full("full", log);
        Fake req("req", log);
        TimeGroup group;
        full.group = &group;
        // Both fakes get the group, so a null answer in the request case shows that the adapter
        // did not ask, not that there was no group to find.
        req.group = &group;
        auto* a = new OneToOne;
        if (c.request) {
            EXPECT_EQ(static_cast<ISink*>(a), a->connectRequestInput(&req));
        }
        if (c.full) {
            EXPECT_EQ(static_cast<ISink*>(a), a->connectInput(&full));
        }
        log.clear();

        const VarData payload(true);
        a->activate();
        a->deactivate();
        a->escape(static_cast<IRequestSource::EscapeCommand>(6), payload);
        EXPECT_EQ(c.control, log.names());
        // Without an input the log is empty and has no entry 2 to look at.
        if (!c.control.empty()) {
            // Entry 2 is the escape, the third call. The command number arrives unchanged, and the
            // payload is the caller's own object, compared by address.
            EXPECT_EQ(6u, log.calls[2].command);
            EXPECT_EQ(&payload, log.calls[2].payload);
        }

        // A request input takes control calls only. Reading queries need a full input and give
        // null without one, even though req could answer them.
        EXPECT_EQ(c.reads ? &full.readable : nullptr, a->getReadable());
        EXPECT_EQ(c.reads ? &group : nullptr, a->getTimeGroup());
        a->release();
    }
}

TEST_F(PassThrough, DownstreamQueriesGoToTheOutput) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "with output" : "without output");
        CallLog log;
        Fake down("down", log);
        TimeGroup group;
        auto* a = new OneToOne;
        if (linked) {
            EXPECT_EQ(static_cast<ISource*>(a), a->connectOutput(&down));
        }
        log.clear();
        // The output is asked at the moment of the call: the query shows up in the log, which was
        // cleared after linking.
        EXPECT_EQ(linked ? &down.writable : nullptr, a->getWritable());
        a->onTimeGroupChange(&group);
        // Null is passed on like any other group, so the output hears of two changes.
        a->onTimeGroupChange(nullptr);
        if (linked) {
            EXPECT_EQ((std::vector<std::string>{"down.getWritable", "down.onTimeGroupChange",
                                                "down.onTimeGroupChange"}),
                      log.names());
            EXPECT_EQ(&group, log.calls[1].argument);
            EXPECT_EQ(nullptr, log.calls[2].argument);
        } else {
            EXPECT_TRUE(log.calls.empty());
        }
        a->release();
    }
}

TEST_F(PassThrough, ARequestOutputRunsTheAdaptersOwnConnectOutput) {
    CallLog log;
    Fake down("down", log);
    auto* a = new Watching;
    EXPECT_EQ(static_cast<IRequestSource*>(static_cast<ISource*>(a)), a->connectRequestOutput(&down));
    // Exactly one entry, holding the caller's sink: connectRequestOutput went through the virtual
    // connectOutput once, so a derived adapter need not override both.
    EXPECT_EQ(std::vector<ISink*>{&down}, a->seen);
    EXPECT_EQ(&down, a->output);
    a->release();
}

TEST_F(PassThrough, DisconnectingForgetsTheLinksAndTellsNobody) {
    struct Case {
        const char* name;
        bool full;
        bool request;
    };
    const Case cases[] = {{"full", true, false}, {"request", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallLog log;
        Fake up("up", log);
        Fake down("down", log);
        auto* a = new OneToOne;
        if (c.request) {
            a->connectRequestInput(&up);
        }
        if (c.full) {
            a->connectInput(&up);
        }
        a->connectOutput(&down);
        log.clear();
        // One call drops the full and the request input together and leaves the output alone.
        a->disconnectInput();
        EXPECT_EQ(nullptr, a->input);
        EXPECT_EQ(nullptr, a->requestInput);
        EXPECT_EQ(&down, a->output);
        a->disconnectOutput();
        EXPECT_EQ(nullptr, a->output);
        // With the links gone these calls find nobody. A pointer that was kept would show up as an
        // entry in the log.
        a->activate();
        EXPECT_EQ(nullptr, a->getWritable());
        EXPECT_TRUE(log.calls.empty());
        a->release();
    }
}

// Linked into a chain, a pull from downstream reads the upstream's stream directly, with the
// caller's objects; release deletes the linked adapter at once, and its destructor calls no
// neighbour.
TEST_F(PassThrough, APullReadsTheUpstreamDirectlyAndReleaseTellsNobody) {
    CallLog log;
    Fake up("up", log);
    Fake down("down", log);
    auto* a = new OneToOne;
    LinkHop(up.record, *a, false);
    LinkHop(*a, down.record, false);
    // What down holds is the readable of up itself, not one belonging to the adapter.
    EXPECT_EQ(&up.readable, down.in);

    up.hasValue = true;
    up.value = 2.5;
    up.valueTime = zu::vor::AbsTime(9);
    log.clear();
    // Both start at 0, unlike the 2.5 and 9 set upstream, so the checks pass only if the pull
    // really writes them.
    double value = 0;
    zu::vor::AbsTime time(0);
    ASSERT_TRUE(down.pull(value, time));
    EXPECT_EQ(2.5, value);
    EXPECT_TRUE(zu::vor::AbsTime(9) == time);
    // The whole pull makes one logged call, and it carries the addresses of the caller's two
    // variables, so no step in between used copies.
    ASSERT_EQ(1u, log.calls.size());
    EXPECT_EQ(&value, log.calls[0].value);
    EXPECT_EQ(&time, log.calls[0].time);

    log.clear();
    // The hops are still in place here: an adapter need not be unlinked before its release.
    a->release();
    EXPECT_EQ(0, LiveWiringNodes());
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(PassThrough, HalvesShareOneNodeThroughTheVirtualBase) {
    CallLog log;
    Fake up("up", log);
    auto* c = new Converter;
    EXPECT_EQ(1, LiveWiringNodes());
    IDataItem* item = static_cast<OneToOne*>(c);
    EXPECT_EQ(item, c->owner);

    ISink* sink = item->getSink();
    OneToOne* node = dynamic_cast<OneToOne*>(sink);
    // The pointer is dereferenced further down, so a failed cast has to end the test here.
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(static_cast<OneToOne*>(c), node);
    // Getting from the shared node to a half means casting down from a virtual base, which
    // static_cast cannot do; dynamic_cast finds each half from the sink face.
    EXPECT_EQ(static_cast<PushHalf*>(c), dynamic_cast<PushHalf*>(sink));
    EXPECT_EQ(static_cast<PullHalf*>(c), dynamic_cast<PullHalf*>(sink));
    // Both halves see the one record.
    PushHalf& push = *c;
    PullHalf& pull = *c;
    // Linked through one half and read through the other. With a node for each half, pull.input
    // would not be up.
    push.connectInput(&up);
    const ISource* const upFace = &up;
    EXPECT_EQ(upFace, pull.input);
    EXPECT_EQ(&node->streamInfo, &push.streamInfo);

    // A face of something else is no adapter.
    EXPECT_EQ(nullptr, dynamic_cast<OneToOne*>(static_cast<ISink*>(&up)));

    // Called on the IDataItem face, this still ends the whole converter; the fixture's count of 0
    // confirms it.
    item->release();
}
