// wendoclient: browse a folder, read or write a variable of a running engine, over the protocol
// runtime's client side. Every wait is bounded (10 s).
//
//   wendoclient browse URL         one line per entry: its name
//   wendoclient read URL           the value's text, a blank and its quality in hexadecimal; for a
//                                  variable that holds no value, "no value" and its quality
//   wendoclient write URL VALUE    a number when VALUE reads whole as one, else a text, sent once
//                                  the subscription stands (also when the variable holds no value
//                                  yet); refused for a variable that does not exist
//
// Exit status: 0 done, 1 usage, 2 no answer or refused.
#include "WendoClient.h"
#include "WendoDataChangeReceiver.h"
#include "WendoRuntime.h"

#include "zu/vor/UTF8.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::u16string Wide(const char* text) {
    const std::unique_ptr<zu::vor::WChar[]> units =
        zu::vor::Utf8ToWide(text, static_cast<std::uint32_t>(std::strlen(text)));
    return std::u16string(units.get());
}

std::string Narrow(const std::u16string& text) {
    const std::unique_ptr<char[]> bytes = zu::vor::WideToUtf8(text.c_str(), text.c_str() + text.size());
    return std::string(bytes.get());
}

// Keeps the latest change of the one subscription.
class Receiver final : public wendo::DataChangeReceiver {
public:
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; } // lives on main's stack
    std::int32_t OnDataChangeEx2(std::intptr_t, std::uint32_t mask, const VarData&, std::uint64_t quality,
                                 std::uint32_t, const zu::vor::AbsTime&) override {
        std::lock_guard<std::mutex> hold(lock);
        ++changes;
        lastMask = mask;
        lastQuality = quality;
        arrived.notify_all();
        return 0;
    }
    // Reading waits for a change that holds a value, or one that says the variable cannot be had;
    // a variable that says only that it holds no value (quality 0x40, such as a memory tag
    // before its first write) gets one second more for a value to follow. Writing waits only
    // for the first change: it comes once the subscription stands with its rights known.
    bool waitForAnswer(bool writing) {
        std::unique_lock<std::mutex> hold(lock);
        const auto answered = [this, writing] {
            return changes > 0 && (writing || (lastMask & 1u) != 0 || Final(lastQuality));
        };
        if (arrived.wait_for(hold, std::chrono::seconds(10),
                             [this, &answered] { return answered() || lastQuality == k_QualityNoValue; })) {
            return answered() || arrived.wait_for(hold, std::chrono::seconds(1), answered) ||
                   lastQuality == k_QualityNoValue;
        }
        return false;
    }
    static bool Final(std::uint64_t quality) {
        return quality == wendo::k_QualityHostUnreachable || quality == wendo::k_QualityAccessDenied ||
               quality == k_QualityNonexistent;
    }
    static constexpr std::uint64_t k_QualityNonexistent = 0x20u;
    static constexpr std::uint64_t k_QualityNoValue = 0x40u;
    std::mutex lock;
    std::condition_variable arrived;
    int changes = 0;
    std::uint32_t lastMask = 0;
    std::uint64_t lastQuality = 0;
};

int Browse(const std::u16string& url) {
    std::vector<wendo::frame::Entry> entries;
    const std::int32_t status = wendo::BrowseRemote(url, entries);
    if (status < 0) {
        std::fprintf(stderr, "wendoclient: browsing failed (0x%08X)\n", static_cast<unsigned>(status));
        return 2;
    }
    for (const wendo::frame::Entry& e : entries) {
        std::printf("%s\n", Narrow(e.name).c_str());
    }
    return 0;
}

int ReadOrWrite(const std::u16string& url, const char* value) {
    Receiver receiver;
    IWendoRealTime* realTime = nullptr;
    if (NewWendoRealTime(0, &receiver, &realTime) < 0) {
        return 2;
    }
    ITEMSTATE state;
    std::memset(&state, 0, sizeof state);
    state.fieldMask = 1;
    state.flags = 8; // active
    IUnknown* subscription = nullptr;
    int result = 2;
    if (realTime->Subscribe(url.c_str(), 1, &state, &subscription) >= 0) {
        void* found = nullptr;
        subscription->QueryInterface(IID_IWENDOREALTIMEPOINT3, &found);
        subscription->Release();
        IWendoRealTimePoint3* point = static_cast<IWendoRealTimePoint3*>(found);
        const bool answered = point != nullptr && receiver.waitForAnswer(value != nullptr);
        if (point != nullptr && (answered || value == nullptr)) {
            std::uint32_t mask = 0;
            VarData current;
            std::uint64_t quality = 0;
            std::uint32_t status = 0;
            zu::vor::AbsTime time = zu::vor::AbsTime::min;
            point->Read(&mask, &current, &quality, &status, &time);
            if (value == nullptr) {
                if ((mask & 1u) != 0) {
                    std::printf("%s 0x%llX\n",
                                Narrow(std::u16string(current.toUnicodeString().c_str())).c_str(),
                                static_cast<unsigned long long>(quality));
                    result = 0;
                } else if (answered || (mask & 2u) != 0) {
                    std::fprintf(stderr, "wendoclient: no value (quality 0x%llX)\n",
                                 static_cast<unsigned long long>(quality));
                } else {
                    std::fprintf(stderr, "wendoclient: no answer\n");
                }
            } else if (quality == wendo::k_QualityHostUnreachable) {
                std::fprintf(stderr, "wendoclient: host unreachable\n");
            } else if (quality == Receiver::k_QualityNonexistent) {
                std::fprintf(stderr, "wendoclient: no such variable\n");
            } else {
                char* end = nullptr;
                const double number = std::strtod(value, &end);
                const VarData written =
                    (*value != 0 && *end == 0) ? VarData(number) : VarData(Wide(value).c_str());
                result = point->Write(&written) >= 0 ? 0 : 2;
            }
        } else if (point != nullptr) {
            std::fprintf(stderr, "wendoclient: no answer\n");
        }
        if (point != nullptr) {
            point->Release(); // sends what was written before it returns
        }
    }
    realTime->Release();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "write") == 0) != (argc == 4) || argc > 4) {
        std::fprintf(stderr, "usage: wendoclient browse URL | read URL | write URL VALUE\n");
        return 1;
    }
    const std::u16string url = Wide(argv[2]);
    // No socket start-up: that starts the front end, and a client program serves nothing.
    int result = 1;
    if (std::strcmp(argv[1], "browse") == 0) {
        result = Browse(url);
    } else if (std::strcmp(argv[1], "read") == 0) {
        result = ReadOrWrite(url, nullptr);
    } else if (std::strcmp(argv[1], "write") == 0) {
        result = ReadOrWrite(url, argv[3]);
    } else {
        std::fprintf(stderr, "usage: wendoclient browse URL | read URL | write URL VALUE\n");
    }
    return result;
}
