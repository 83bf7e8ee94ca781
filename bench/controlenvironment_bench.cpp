// A value's last step on the message thread: a control environment hands a point's data change
// to the protocol runtime (classic: the time stamp converted to two words from 1601) or to the
// XT library (the status word in a status chain). Both should allocate nothing; beside them the
// bare time conversion. The runtime's receiver and the library's registration here only count.
// allocs_per_op counts the module allocator and operator new together.
#include "EngineAllocations.h"

#include "IQRXXT3.h"
#include "WendoRuntime.h"
#include "wendo/qystatic/VarData.h"
#include "zu/kestro/plugin/WendoRTServer/CtrlEnvMessages.h"
#include "zu/kestro/plugin/WendoRTServer/QRXXTControlEnvironment.h"
#include "zu/kestro/plugin/WendoRTServer/QRXXTControlEnvironmentTest.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPointManager.h"
#include "zu/kestro/plugin/WendoRTServer/ServerPointManagerTest.h"
#include "zu/vor/AbsTime.h"
#include "zu/vor/TimeUnits.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using namespace zu::kestro::plugin::WendoRTServer;
using zu::vor::StatusChain;

using benchsupport::EngineAllocations;

// 2000-01-01 and a fraction, in seconds since 1904.
zu::vor::AbsTime SomeTime() {
    // The whole seconds span 35064 days of 86400 s, which makes 3029529600. They and the fraction
    // become fixed-point values before they are added: a single double holding the sum would spend
    // 32 of its 53 bits on the seconds and keep only 21 for the fraction.
    return zu::vor::AbsTime(nZUSS100::tFixedPoint128<64u, true>(3029529600LL) +
                            nZUSS100::tFixedPoint128<64u, true>(0.123456789));
}

// Keeps no state: the callbacks return 0 and the reference methods a constant 1, so Release does
// not delete the object. That lets a benchmark hold it on the stack, provided the environment is
// released before the receiver goes out of scope.
class CountingReceiver : public IWendoCEReceiver {
public:
    std::int32_t QueryInterface(const IID&, void** out) override {
        *out = nullptr;
        return wendo::k_NoInterface;
    }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    std::int32_t Reserved3() override { return 0; }
    std::int32_t OnAttributeChange(std::intptr_t, const ITEMDETAILS*) override { return 0; }
    std::int32_t OnAccessChange(std::intptr_t) override { return 0; }
    std::int32_t Reserved6() override { return 0; }
    std::int32_t Reserved7() override { return 0; }
    std::int32_t Reserved8() override { return 0; }
    std::int32_t Reserved9() override { return 0; }
    std::int32_t Reserved10() override { return 0; }
    std::int32_t Reserved11() override { return 0; }
    // Reads time without a null check, so the environment has to deliver a time stamp with the
    // change. Handing the arguments to DoNotOptimize makes them count as used.
    std::int32_t OnDataChange(std::intptr_t, std::uint32_t mask, const VarData* value, std::uint64_t,
                              std::uint32_t, const FILETIME* time) override {
        benchmark::DoNotOptimize(mask);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(time->dwLowDateTime);
        return 0;
    }
};

// Created with new and reference counted through its base, unlike CountingReceiver. Of its
// callbacks only dataChange fills the result chain, and it ignores the time pointer that the
// classic receiver reads.
class CountingRegistration
    : public zu::vor::RefCountedImplementation<zu::wendoXT::qrxServer::IQRXXTRegistration,
                                               zu::vor::RefCountedThreadUnsafePolicy> {
public:
    void dataChange(std::intptr_t, std::uint32_t mask, const VarData* value, std::uint64_t,
                    const StatusChain& status, const zu::vor::AbsTime*, StatusChain& result) override {
        benchmark::DoNotOptimize(mask);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(status.getCode());
        result.reset(0);
    }
    void attributeChange(std::intptr_t, const ITEMDETAILS&, StatusChain&) override {}
    void accessChange(std::intptr_t, StatusChain&) override {}
    void serverStatus(const StatusChain&, StatusChain&) override {}
    void unused6(StatusChain&) override {}
    void unused7(StatusChain&) override {}
    void unused8(StatusChain&) override {}
    void unused9(StatusChain&) override {}
    void close(StatusChain&) override {}
    void flush(std::int32_t, StatusChain&) override {}
};

// The time is built once before the loop, so an iteration holds just the conversion, the part of
// the classic path that can be subtracted from its figure.
void Fervane_TimeToEpochCount(benchmark::State& state) {
    const zu::vor::AbsTime time = SomeTime();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nZUSS100::TimeToEpochCount(time, 1601, 0x36CAD7C2u, 1, nullptr));
    }
}
BENCHMARK(Fervane_TimeToEpochCount);

void Fervane_ClassicDataChange(benchmark::State& state) {
    CtrlEnvMessages messages(nullptr, nullptr, nullptr);
    CountingReceiver receiver;
    ServerPointManager* environment = ServerPointManagerTestAccess::make(messages, nullptr, &receiver);
    const VarData value(3.25);
    const zu::vor::AbsTime time = SomeTime();
    // Read after the environment, value and time exist, so building them is not charged to the
    // operations.
    const std::uint64_t before = EngineAllocations();
    std::uint64_t ops = 0;
    for (auto _ : state) {
        environment->onDataChange(1, 7, &value, 0xC0, 0, &time);
        ++ops;
    }
    // An average over the run, so a one-time allocation shows as a small fraction: 1 block in 1000
    // calls gives 0.001, while a block taken by each call gives 1.
    state.counters["allocs_per_op"] =
        static_cast<double>(EngineAllocations() - before) / static_cast<double>(ops);
    // Follows the reading of the counter, and precedes the destruction of messages and receiver,
    // which the environment was made with.
    environment->Release();
}
BENCHMARK(Fervane_ClassicDataChange);

void Fervane_XTDataChange(benchmark::State& state) {
    CtrlEnvMessages messages(nullptr, nullptr, nullptr);
    auto* environment = new QRXXTControlEnvironment(messages);
    environment->addRef();
    auto* registration = new CountingRegistration;
    registration->addRef();
    QRXXTControlEnvironmentTestAccess::setRegistration(*environment,
                                                       zu::wendoXT::qrxServer::RegistrationPtr(registration));
    const VarData value(3.25);
    const zu::vor::AbsTime time = SomeTime();
    const std::uint64_t before = EngineAllocations();
    std::uint64_t ops = 0;
    for (auto _ : state) {
        // The mask has one bit more than in the classic run (15 = 7 + 8) and the fifth argument is
        // 5 instead of 0, so the two benchmarks do not push identical input.
        environment->onDataChange(1, 15, &value, 0xC0, 5, &time);
        ++ops;
    }
    state.counters["allocs_per_op"] =
        static_cast<double>(EngineAllocations() - before) / static_cast<double>(ops);
    // Has to come before release(), which may destroy the environment.
    environment->close();
    environment->release();
}
BENCHMARK(Fervane_XTDataChange);

} // namespace
// Defines main, so it must stay outside the unnamed namespace.
BENCHMARK_MAIN();
