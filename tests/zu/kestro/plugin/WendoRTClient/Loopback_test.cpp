// The client plug-in end to end: the engine on its default store, its server plug-in listening on
// a loopback port, and a tag whose source names a tag of the same engine through 127.0.0.1. The
// tree makes remote nodes for that source, the client plug-in a client point, and the runtime's
// client side reaches the engine's own server over the socket.
#include "support/EngineOnStore.h"
#include "support/RuntimeModules.h"
#include "support/monads/TagAttributeSets.h"

#include "wendoRuntimeTest.h"

#include "zu/kestro/config/IConfiguration.h"
#include "zu/vor/WendoURL.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using tagtest::Id;
using testsupport::TagClient;

// The protocol modes the server plug-in serves: XT alone, or classic too when the runtime's two
// modules are in the system directory.
struct Modes {
    const char* name;
    bool classic;
    int environments; // registrations the runtime holds while the engine runs
};

class Loopback : public testsupport::EngineOnStoreTest, public ::testing::WithParamInterface<Modes> {};

constexpr std::uint32_t k_ConfigType = 400;

// \\.\Plant\Tank\Follower has the source \\127.0.0.1\Plant\Tank\Level: values written into Level
// reach Follower's reader over the socket, and a value written into Follower reaches Level.
TEST_P(Loopback, ATagWithARemoteSourceOnThisEngineFollowsAndWritesTheOtherTag) {
    const std::unique_ptr<testsupport::RuntimeModules> modules(
        GetParam().classic ? new testsupport::RuntimeModules() : nullptr);
    const zu::vor::osdep::ScopedConsoleLevels levels(2, false);
    int environments = 0;
    testing::internal::CaptureStdout();
    bool followed = false;
    bool wrote = false;
    double level = 0.0;
    RunEngine([&](zu::kestro::main::KestroImpl& engine) {
        zu::kestro::config::IConfiguration* configuration = engine.getIConfiguration();
        const VarData attributes = tagtest::Dict({{Id(10), VarData(2.0)},
                                                  {Id(100), VarData(20022.0)}, // the protocol's source type
                                                  {Id(101), VarData(u"\\\\127.0.0.1\\Plant\\Tank\\Level")},
                                                  {Id(104), VarData(0.0)}});
        configuration->beginUpdates(k_ConfigType);
        configuration->newMonad(zu::vor::WendoURL(u"\\\\.\\Plant\\Tank"), zu::vor::WideString(u"Follower"),
                                zu::vor::WideString(u"Tag"), attributes, VarData(), k_ConfigType, false);
        configuration->endUpdates(k_ConfigType);
        environments = wendotest::counters().environments;

        TagClient source(engine, u"\\\\.\\Plant\\Tank\\Level");
        TagClient follower(engine, u"\\\\.\\Plant\\Tank\\Follower");
        ASSERT_NE(nullptr, source.connection);
        ASSERT_NE(nullptr, follower.connection);
        // A tag's plain input takes one writer alone: this writer joins Level as a server point
        // does, so the server point that serves Follower's subscription can write beside it.
        ASSERT_TRUE(source.connection->connectRequestOutput());
        ASSERT_TRUE(follower.connection->connectInput());
        // The first value comes with the subscription over the socket, the next as a change.
        source.end.push(12.5, zu::vor::AbsTime(1000));
        followed = DrainUntil(engine, [&] { return follower.got(12.5); });
        source.end.push(20.0, zu::vor::AbsTime(1500));
        followed = followed && DrainUntil(engine, [&] { return follower.got(20.0); });

        ASSERT_TRUE(follower.connection->connectOutput());
        ASSERT_TRUE(source.connection->connectInput());
        follower.end.push(31.0, zu::vor::AbsTime(2000));
        wrote = DrainUntil(engine, [&] {
            zu::vor::AbsTime time(0);
            return source.end.pull(level, time) && level == 31.0;
        });
        follower.connection->disconnectOutput();
        follower.connection->disconnectInput();
        source.connection->disconnectInput();
        source.connection->disconnectOutput();
    });
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(GetParam().environments, environments);
    EXPECT_TRUE(followed) << output;
    EXPECT_TRUE(wrote) << output;
    EXPECT_EQ(31.0, level);
    for (const std::string& e : testsupport::Events(output)) {
        EXPECT_EQ(std::string::npos, e.find("Error: ")) << e;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Loopback,
                         ::testing::Values(Modes{"XT", false, 1}, Modes{"ClassicAndXT", true, 2}),
                         [](const ::testing::TestParamInfo<Modes>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
