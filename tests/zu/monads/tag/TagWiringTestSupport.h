// Doubles and a fixture for the tag's value road over the real wiring: a connection service
// whose connections wire as the tree's on-demand connections do (the tag's input item gets an
// end-point record of its own with the connection's type and flags, joined to the source's
// record by the wiring's connect and parted by its disconnect), and the tag's output item with
// the record the tree's monad body makes from the tag's browse item, to which readers and
// writers are joined the same way. After every test no value object or wiring node is alive.
#pragma once

#include "TagMonadTestSupport.h"

#include "support/wiring/ShowValue.h"

#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/Wiring.h"
#include "zu/kestro/sig/WiringNodeCountTest.h"
#include "zu/monads/tag/IValueCache.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tagtest {

using zu::kestro::sig::ConnectionInfo;

// A connection to the source record `slave` (none: every connect answers false).
class WiredConnection : public zu::kestro::IConnection {
public:
    WiredConnection(ConnectionLog& log_, IDataItem* item, zu::kestro::StreamDataType type,
                    zu::kestro::sig::StreamFlags flags, ConnectionInfo* slave_)
        : log(log_), record(item, type, flags), slave(slave_) {
        ++log.live;
    }

    bool connectInput() override {
        log.calls.push_back("connectInput");
        return slave != nullptr && !hasSource() && zu::kestro::sig::connect(*slave, record, false);
    }
    void disconnectInput() override {
        log.calls.push_back("disconnectInput");
        if (hasSource()) {
            zu::kestro::sig::disconnect(**record.sources->begin(), record);
        }
    }
    bool connectOutput() override {
        log.calls.push_back("connectOutput");
        return slave != nullptr && !hasSink() && zu::kestro::sig::connect(record, *slave, false);
    }
    bool connectRequestOutput() override {
        log.calls.push_back("connectRequestOutput");
        return slave != nullptr && !hasSink() && zu::kestro::sig::connect(record, *slave, true);
    }
    void disconnectOutput() override {
        log.calls.push_back("disconnectOutput");
        if (hasSink()) {
            zu::kestro::sig::disconnect(record, **record.sinks->begin());
        }
    }
    std::uint32_t getSlaveStreamProperties() override {
        return slave != nullptr ? slave->streamInfo.flags : 0;
    }
    bool doesSlaveExist() override { return slave != nullptr; }
    std::uint32_t getSlaveOutputStreamTypes() override {
        return slave != nullptr ? slave->streamInfo.outputType : zu::kestro::k_StreamNone;
    }
    void release() override {
        log.calls.push_back("release");
        record.disconnectAll();
        --log.live;
        delete this;
    }
    void createTag(bool) override { log.calls.push_back("createTag"); }

    ConnectionLog& log;
    ConnectionInfo record;
    ConnectionInfo* slave;

private:
    ~WiredConnection() override = default;
    bool hasSource() const { return !record.sources->empty(); }
    bool hasSink() const { return !record.sinks->empty(); }
};

// The connection service; its connections reach `slave`.
class WiredConnect : public zu::kestro::IConnect2, public zu::kestro::IGetInterface {
public:
    zu::kestro::IConnection* newConnection(IDataItem* item, zu::kestro::StreamDataType type,
                                           std::uint32_t flags, const WendoURL& slavePath, const WendoURL&,
                                           bool) override {
        log.calls.push_back("new(" + UrlText(slavePath) + ")");
        return last = new WiredConnection(log, item, type, flags, slave);
    }
    zu::kestro::IConnection* newConnection(IDataItem* item, zu::kestro::StreamDataType type,
                                           std::uint32_t flags, const WendoURL& slavePath, const WendoURL&,
                                           std::uint32_t, bool) override {
        log.calls.push_back("new2(" + UrlText(slavePath) + ")");
        return last = new WiredConnection(log, item, type, flags, slave);
    }
    zu::security::ACL getEffectiveACL(const WendoURL&) override {
        return zu::kestro::config::GetDefaultACL();
    }
    zu::vor::Interface* getInterface(std::uint32_t id) override {
        return id == zu::kestro::k_IConnect2ID ? static_cast<zu::vor::Interface*>(this) : nullptr;
    }

    ConnectionLog log;
    ConnectionInfo* slave = nullptr;
    WiredConnection* last = nullptr;
};

// The tag's output item and its record, as the tree's monad body holds them; ends both.
class ClientEnd {
public:
    explicit ClientEnd(TagMonad& tag) {
        zu::kestro::BrowseItem entry;
        tag.getItem(WendoURL(), entry);
        entry.separator = u'\\';
        item = tag.getDataItem(entry);
        record = std::make_unique<ConnectionInfo>(item, entry);
    }
    ~ClientEnd() {
        record->disconnectAll();
        record.reset();
        item->release();
    }
    ClientEnd(const ClientEnd&) = delete;
    ClientEnd& operator=(const ClientEnd&) = delete;

    // A reader of the tag, a writer into it (request: the writer only pushes).
    bool addReader(ConnectionInfo& reader) { return zu::kestro::sig::connect(*record, reader, false); }
    void removeReader(ConnectionInfo& reader) { zu::kestro::sig::disconnect(*record, reader); }
    bool addWriter(ConnectionInfo& writer, bool request = false) {
        return zu::kestro::sig::connect(writer, *record, request);
    }
    void removeWriter(ConnectionInfo& writer) { zu::kestro::sig::disconnect(writer, *record); }

    IDataItem* item = nullptr;
    std::unique_ptr<ConnectionInfo> record;
};

class WiredTagTest : public TagTest {
protected:
    WiredTagTest() { host.setConnect(&wired); }
    void TearDown() override {
        EXPECT_EQ(0, zu::kestro::sig::LiveWiringNodes());
        EXPECT_EQ(0, wired.log.live);
        TagTest::TearDown();
    }

    WiredConnect wired;
};

// What a fake's readable answers from now on.
template <typename T, bool Timed>
void Hold(testsupport::FakeEndPoint<T, Timed>& f, const T& value, const AbsTime& time) {
    f.hasValue = true;
    f.value = value;
    f.valueTime = time;
}

// A value as text; a variant with its sub-kind ("d3:2.5", "bits:0x38", "s:2.5").
inline std::string ShowValue(double v) {
    return testsupport::Show(v);
}
inline std::string ShowValue(bool v) {
    return testsupport::Show(v);
}
inline std::string ShowValue(const VarData& v) {
    return Show(v);
}

// What reached a fake end point, as short texts: "5@10" (a value and the seconds of its time),
// "break@10", "q:0x40" (the low quality word of escape 2), "st:5" (escape 3), "rw:1" (escape
// 4), "esc1" (any other).
template <typename T, bool Timed>
std::vector<std::string> Seen(const testsupport::FakeEndPoint<T, Timed>& f) {
    std::vector<std::string> out;
    char buffer[48];
    for (const auto& r : f.received) {
        if (r.op == "write" || r.op == "writeBreak") {
            std::snprintf(buffer, sizeof buffer, "@%g", r.time.toDouble());
            out.push_back((r.op == "write" ? ShowValue(r.value) : std::string("break")) + buffer);
        } else if (r.command == zu::kestro::StreamBaseType::k_EscapeQuality64) {
            std::snprintf(buffer, sizeof buffer, "q:0x%X", static_cast<unsigned>(r.payload.getUInt64Low()));
            out.push_back(buffer);
        } else if (r.command == zu::kestro::StreamBaseType::k_EscapeStatus) {
            out.push_back("st:" + testsupport::Show(r.payload.toDouble()));
        } else if (r.command == zu::kestro::StreamBaseType::k_EscapeRewiring) {
            out.push_back(r.payload.getBoolValue() ? "rw:1" : "rw:0");
        } else {
            out.push_back("esc" + std::to_string(r.command));
        }
    }
    return out;
}
using Texts = std::vector<std::string>;

// Raw 0 to 10 is engineering 0 to 100.
inline VarData Scaling(bool coerce) {
    return Dict({{Id(zu::monads::tag::k_RawMinAttribute), VarData(0.0)},
                 {Id(zu::monads::tag::k_RawMaxAttribute), VarData(10.0)},
                 {Id(zu::monads::tag::k_EngineeringMinAttribute), VarData(0.0)},
                 {Id(zu::monads::tag::k_EngineeringMaxAttribute), VarData(100.0)},
                 {Id(zu::monads::tag::k_CoerceAttribute), VarData(coerce)}});
}

// ConnectionType UpFront.
inline std::pair<VarData, VarData> UpFront() {
    return {Id(zu::monads::tag::k_ConnectionTypeAttribute), Code(zu::monads::tag::k_UpFrontCode)};
}

// The cached value (T the tag's value type) and the seconds of its time, or "none".
template <typename T = double>
std::string Cached(TagMonad& tag) {
    T v{};
    AbsTime t;
    if (!tag.getValueCache()->getValue(v, t)) {
        return "none";
    }
    return ShowValue(v) + "@" + testsupport::Show(t.toDouble());
}

inline bool Called(const testsupport::CallLog& log, const std::string& name) {
    const Texts names = log.names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace tagtest
