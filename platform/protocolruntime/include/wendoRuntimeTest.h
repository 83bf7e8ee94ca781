// For tests only, never used by product code: the protocol runtime's test controls. In-process
// clients with any token drive the same objects a network client reaches; remote variables serve
// the client side without a network; calls into plug-in objects and into the runtime's own objects
// are recorded with their table position.
#pragma once

#include "WendoRuntime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wendotest {

// One report as a client receives it.
struct Report {
    enum Kind { Answer, Data, Attributes };
    Kind kind = Data;
    std::intptr_t subscription = 0;
    std::int32_t status = 0; // Answer: the subscribe's status
    std::uint32_t mask = 0;  // Data
    VarData value;
    std::uint64_t quality = 0;
    std::uint32_t statusWord = 0;
    zu::vor::AbsTime time = zu::vor::AbsTime::min;
    ITEMDETAILS details{};
};

struct BrowseEntry {
    std::u16string name;
    std::uint16_t kind = 0;
    std::uint16_t typeCode = 0;
    std::uint16_t accessRights = 0;
};

// What the runtime records: the object ("ICERealTime3", "registration", "receiver",
// "process registration", "IPMProcess", "IWendoBrowser"), the operation's table position
// and its first two arguments.
struct Call {
    std::string object;
    int position;
    std::int64_t first;
    std::int64_t second;
};

// An in-process client of the runtime, as a network client is, with the token given.
class Client {
public:
    explicit Client(zu::security::AccessTokenPtr token, bool xt = true);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Returns the subscription's id at once; its answer comes as a report.
    std::intptr_t subscribe(const std::u16string& url, std::uint16_t flags = 0);
    void write(std::intptr_t subscription, const VarData& value);
    void setState(std::intptr_t subscription, std::uint32_t fieldMask, std::uint16_t flags);
    void unsubscribe(std::intptr_t subscription);
    // Lists a folder (a machine lists its processes); the status of the listing.
    std::int32_t browse(const std::u16string& url, std::vector<BrowseEntry>& entries);
    // The next report within timeoutMs; false when none came.
    bool nextReport(Report& report, unsigned timeoutMs = 10000);
    // Waits until every call this client asked for has been made.
    void waitIdle();

private:
    void* m_client;
};

// A variable that the client side finds at url without a network.
void addRemoteVariable(const std::u16string& url, const VarData& value, std::uint64_t quality);
// Pushes a change to every subscription of the variable (delivered on a runtime thread).
void pushRemoteChange(const std::u16string& url, std::uint32_t mask, const VarData& value,
                      std::uint64_t quality, std::uint32_t status, const zu::vor::AbsTime& time);
std::vector<VarData> remoteWrites(const std::u16string& url);
std::uint16_t remoteStateFlags(const std::u16string& url);

std::vector<Call> calls();
void clearCalls();
// The next count calls of the function (by its name) answer status without doing anything.
void failNext(const std::string& function, std::int32_t status, int count = 1);

// Start-up depth of the socket layer.
int socketDepth();
// Classifieds objects made by CreateWendoClassifieds and not yet released.
int liveClassifieds();
// The port the front end listens on, 0 when it does not.
std::uint16_t boundPort();

struct Counters {
    int environments;  // open registrations of control environments
    int processes;     // open process registrations
    int subscriptions; // live subscriptions of all clients
    int browsers;      // browsers the runtime holds
    int writesDropped; // writes refused by the gate
    int framesRefused; // connections closed for a bad frame
};
Counters counters();

// Clears what a test left: calls, failures, remote variables, registrations. Not while a
// client exists.
void reset();

} // namespace wendotest
