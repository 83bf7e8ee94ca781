// The client plug-in end to end: the engine on its default store, its server plug-in listening on
// a loopback port, and a tag whose source names a tag of the same engine through 127.0.0.1. The
// tree makes remote nodes for that source, the client plug-in a client point, and the runtime's
// client side reaches the engine's own server over the socket.
#include "support/EngineOnStore.h"
#include "support/monads/TagAttributeSets.h"

#include "zu/kestro/config/IConfiguration.h"
#include "zu/vor/WendoURL.h"
#include "zu/vor/osdep/DebugOutputTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tagtest::Id;
using testsupport::TagClient;
using Loopback = testsupport::EngineOnStoreTest;

constexpr std::uint32_t k_ConfigType = 400;

// \\.\Plant\Tank\Follower has the source \\127.0.0.1\Plant\Tank\Level: a value written into Level
// reaches Follower's reader over the socket, and a value written into Follower reaches Level.
// Off until a server point connects a client's write into a tag that already has another writer.
TEST_F(Loopback, DISABLED_ATagWithARemoteSourceOnThisEngineFollowsAndWritesTheOtherTag) {
    const zu::vor::osdep::ScopedConsoleLevels levels(2, false);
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

        TagClient source(engine, u"\\\\.\\Plant\\Tank\\Level");
        TagClient follower(engine, u"\\\\.\\Plant\\Tank\\Follower");
        ASSERT_NE(nullptr, source.connection);
        ASSERT_NE(nullptr, follower.connection);
        ASSERT_TRUE(source.connection->connectOutput());
        ASSERT_TRUE(follower.connection->connectInput());
        // The follower's value comes once its client point has subscribed over the socket.
        source.end.push(12.5, zu::vor::AbsTime(1000));
        followed = DrainUntil(engine, [&] { return follower.got(12.5); });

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
    EXPECT_TRUE(followed) << output;
    EXPECT_TRUE(wrote) << output;
    EXPECT_EQ(31.0, level);
    for (const std::string& e : testsupport::Events(output)) {
        EXPECT_EQ(std::string::npos, e.find("Error: ")) << e;
    }
}

} // namespace
