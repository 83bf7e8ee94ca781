// The front end: TCP on 127.0.0.1 only, one client end per connection. No login: the token holds
// the peer's address, null user and domain ids and no groups; nothing of the wire names an
// identity. A frame the reader refuses closes its connection and no other.
//
// Threads: one acceptor; per connection a reader (a runtime thread: it browses and hands
// requests to the connection's strand) and a writer that sends the queued reports, so a report
// never waits for the network. The client side's links run one thread each.
//
// The start says on stderr where it listens (the port a client needs when 0 asked for any), or
// that it cannot.
#include "ClientSide.h"
#include "WendoClient.h"
#include "WendoFrame.h"
#include "zu/vor/WendoURL.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <list>

namespace wendort {

namespace {

// Carries subscriptions and browsing over TCP in both directions. On the serving side the Listener
// accepts sockets and gives each a Connection, whose reader thread turns frames into ClientEnd
// calls and whose Sender puts the reports from deliver on the wire. On the client side a
// ClientLink connects for one RemotePoint, sends its queued writes and passes incoming data to
// RemotePoint::change, while BrowseRemote asks one question over a socket of its own. Both sides
// share the frame format and SendAll. The current listener is shared under g_listenerLock, and
// shutdown order matters throughout: threads are joined before the socket they use is closed.
constexpr std::uint16_t k_DefaultPort = 47821;
constexpr std::uint64_t k_QualityNonexistent = 0x20u;

// The port of ZU_WENDO_PORT, else the default; 0 asks for a free one.
std::uint16_t ConfiguredPort() {
    const char* text = std::getenv("ZU_WENDO_PORT");
    if (text == nullptr || *text == 0) {
        return k_DefaultPort;
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // The whole text must be a number that fits a port: "5000" is taken, while "5000x" and "70000"
    // fall back to the default.
    return (*end == 0 && value <= 0xFFFFu) ? static_cast<std::uint16_t>(value) : k_DefaultPort;
}

class PeerToken : public zu::vor::RefCountedImplementation<zu::security::IAccessToken,
                                                           zu::vor::RefCountedThreadSafePolicy> {
public:
    explicit PeerToken(std::uint32_t address) : m_address(address) {}
    zu::vor::Guid getUserID() const override { return zu::vor::Guid(); }
    zu::vor::Guid getDomainID() const override { return zu::vor::Guid(); }
    zu::vor::Vector<zu::vor::Guid> getGroupIDs() const override { return zu::vor::Vector<zu::vor::Guid>(); }
    std::uint32_t getAddress() const override { return m_address; }

private:
    std::uint32_t m_address;
};

zu::security::AccessTokenPtr TokenFor(std::uint32_t address) {
    PeerToken* token = new PeerToken(address);
    token->addRef();
    return zu::security::AccessTokenPtr(token);
}

// Sends everything or returns false, after which part of a frame may already be out and the stream
// is of no further use. It expects a blocking socket, since a would-block error counts as failure.
bool SendAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the running offset. MSG_NOSIGNAL turns a
        // write to a closed peer into an error return instead of a SIGPIPE that would end the
        // process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Queued frames for one socket, sent by a thread of their own.
class Sender {
public:
    explicit Sender(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    // Returns only after the queue is empty: run keeps sending after m_stop is set. With a slow
    // peer that can take long, so Connection shuts the socket down first, which makes the pending
    // sends fail.
    ~Sender() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void queue(std::vector<std::uint8_t> bytes) {
        // Encode returns an empty vector for a frame over the size limit; such a frame is skipped
        // here.
        if (bytes.empty()) {
            return;
        }
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_queue.push_back(std::move(bytes));
        }
        m_wake.notify_all();
    }

private:
    void run() {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            // The predicate also covers a frame queued before the thread first waits, whose
            // notification nobody would have heard.
            m_wake.wait(hold, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty()) {
                return; // stopping, all sent
            }
            std::vector<std::uint8_t> bytes = std::move(m_queue.front());
            m_queue.pop_front();
            // The lock is released while sending, so queue, and with it deliver, does not wait for
            // the network.
            hold.unlock();
            const bool ok = SendAll(m_fd, bytes);
            hold.lock();
            if (!ok) {
                // After a failed send the frames behind it are dropped, but the thread stays until
                // the destructor stops it.
                m_queue.clear();
            }
        }
    }
    int m_fd;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::vector<std::uint8_t>> m_queue;
    bool m_stop = false;
    // Declared last so that the lock, condition and queue exist before run starts to use them.
    std::thread m_thread;
};

// One accepted peer. m_ids translates between the ids the peer chose and the handles ClientEnd
// returned; the reader thread changes it and deliver looks it up, both under m_lock.
class Connection : public ClientEnd {
public:
    Connection(int fd, std::uint32_t peer)
        : ClientEnd(TokenFor(peer), Default), m_fd(fd), m_sender(new Sender(fd)),
          m_reader([this] { read(); }) {}
    ~Connection() override {
        ::shutdown(m_fd, SHUT_RDWR);
        // The shutdown above wakes a reader blocked in recv. The reader goes before the sender
        // because handle queues browse answers on it, and the descriptor is closed last so that
        // neither thread can touch a number the system has given to another socket.
        m_reader.join();
        m_sender.reset();
        ::close(m_fd);
    }
    // Only starts the end and does not wait; the destructor does the joining.
    void stop() { ::shutdown(m_fd, SHUT_RDWR); }
    bool done() const { return m_done; }

    // Turns a report into a frame under the peer's own id and queues it. A report for a handle not
    // in m_ids, such as one already unsubscribed, is dropped.
    void deliver(const wendotest::Report& report) override {
        wendo::frame::Frame f;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            auto it = m_ids.find(report.subscription);
            if (it == m_ids.end()) {
                return;
            }
            f.id = it->second;
        }
        switch (report.kind) {
        case wendotest::Report::Answer:
            f.type = wendo::frame::Answer;
            f.status = report.status;
            break;
        case wendotest::Report::Data:
            f.type = wendo::frame::Data;
            f.mask = report.mask;
            // Copied whatever the mask says; Encode leaves it out when bit 0 is clear.
            f.value = report.value;
            f.quality = report.quality;
            f.statusWord = report.statusWord;
            report.time.getWords(f.time[0], f.time[1], f.time[2], f.time[3]);
            break;
        case wendotest::Report::Attributes:
            f.type = wendo::frame::Attributes;
            f.mask = report.details.fieldMask;
            f.access = report.details.accessBits;
            f.firstLimit = report.details.firstLimit;
            f.secondLimit = report.details.secondLimit;
            f.thirdFlag = report.details.thirdFlag;
            f.fourthFlag = report.details.fourthFlag;
            break;
        }
        m_sender->queue(wendo::frame::Encode(f));
    }

private:
    // A linear search, since the map is keyed by handle and the peer names ids. 0 means not found,
    // and if two subscriptions carry the same id, the one with the smallest handle is returned.
    std::intptr_t subscriptionOf(std::uint32_t id) {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto& entry : m_ids) {
            if (entry.second == id) {
                return entry.first;
            }
        }
        return 0;
    }

    void handle(const wendo::frame::Frame& f) {
        switch (f.type) {
        case wendo::frame::Subscribe: {
            // The id is known before the first report of the subscription can come.
            const Mode mode = f.mode == 1 ? Classic : f.mode == 2 ? XT : Default;
            // Held across subscribe, so a report arriving on another thread waits in deliver until
            // the id is stored; without that it would find no id and be lost. The mutex is not
            // recursive, so subscribe must not call deliver on this thread.
            std::lock_guard<std::mutex> hold(m_lock);
            m_ids[subscribe(f.text, f.flags, mode)] = f.id;
            break;
        }
        case wendo::frame::Unsubscribe:
            if (const std::intptr_t s = subscriptionOf(f.id)) {
                // Called without m_lock, which deliver needs. Until the erase below, reports still
                // in flight go out under the old id.
                unsubscribe(s);
                std::lock_guard<std::mutex> hold(m_lock);
                m_ids.erase(s);
            }
            break;
        case wendo::frame::Write:
            if (const std::intptr_t s = subscriptionOf(f.id)) {
                write(s, f.value);
            }
            break;
        case wendo::frame::SetState:
            if (const std::intptr_t s = subscriptionOf(f.id)) {
                setState(s, f.mask, f.flags);
            }
            break;
        case wendo::frame::Browse: {
            std::vector<wendotest::BrowseEntry> entries;
            wendo::frame::Frame answer;
            answer.type = wendo::frame::BrowseResult;
            answer.id = f.id;
            answer.status = browse(f.text, entries);
            for (const wendotest::BrowseEntry& e : entries) {
                answer.entries.push_back(wendo::frame::Entry{e.name, e.kind, e.typeCode, e.accessRights});
            }
            // The answer goes through the same queue as the reports, so two threads never mix
            // their bytes on the socket.
            m_sender->queue(wendo::frame::Encode(answer));
            break;
        }
        default:
            break; // frames of the other direction are ignored
        }
    }

    // The reader thread's whole life: receive, hand on the frames, then clean up. It ends when the
    // peer closes, on a socket error, on a refused frame, or when stop or the destructor shuts the
    // socket down.
    void read() {
        wendo::frame::Reader reader;
        std::uint8_t buffer[4096];
        bool open = true;
        while (open) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            reader.feed(buffer, static_cast<std::size_t>(n));
            // One recv can bring several frames or a piece of one. With two and a half frames in
            // the buffer, two are handled and the rest waits in the reader for the next recv.
            for (;;) {
                wendo::frame::Frame f;
                const wendo::frame::Reader::Result result = reader.next(f);
                if (result == wendo::frame::Reader::NeedMore) {
                    break;
                }
                if (result == wendo::frame::Reader::Refused) {
                    CountFrameRefused();
                    open = false;
                    break;
                }
                handle(f);
            }
        }
        ::shutdown(m_fd, SHUT_RDWR);
        shutdown(); // unsubscribes what the peer left
        // Set last, because the acceptor may then destroy this object, and its destructor joins
        // this thread: by now there is nothing left to wait for.
        m_done = true;
    }

    int m_fd;
    std::mutex m_lock; // guards m_ids
    std::map<std::intptr_t, std::uint32_t> m_ids;
    std::unique_ptr<Sender> m_sender;
    std::atomic<bool> m_done{false};
    // Declared last so that the map, sender and flag exist before read runs.
    std::thread m_reader;
};

// Owns the listening socket, the accepting thread and the connections. Once stopped it is not used
// again, as m_stopping stays set; StartFrontEnd creates a new one.
class Listener {
public:
    // Returns false with the socket closed and no thread running when any step fails, so the
    // object can simply be deleted.
    bool start() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_fd < 0) {
            return false;
        }
        const int yes = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address;
        std::memset(&address, 0, sizeof address);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(ConfiguredPort());
        socklen_t length = sizeof address;
        // getsockname writes the bound address back into address. That is how the real port
        // becomes known when port 0 was asked for.
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { accept(); });
        return true;
    }
    // Ends the acceptor first and the connections after it, so none can be added once the list is
    // taken. Does nothing when start failed or was never called.
    void stop() {
        if (m_fd < 0) {
            return;
        }
        // Set before the shutdown that wakes accept, so the loop sees it when it comes round.
        m_stopping = true;
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
        m_fd = -1;
        m_port = 0;
        std::list<std::unique_ptr<Connection>> connections;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Taken out under the lock but destroyed outside it, since each destructor joins
            // threads.
            connections.swap(m_connections);
        }
        for (auto& c : connections) {
            // All sockets are shut down before any connection is destroyed, so they wind down side
            // by side rather than one after the other.
            c->stop();
        }
        connections.clear();
    }
    std::uint16_t port() const { return m_port; }

private:
    void accept() {
        while (!m_stopping) {
            sockaddr_in peer;
            socklen_t length = sizeof peer;
            const int fd = ::accept(m_fd, reinterpret_cast<sockaddr*>(&peer), &length);
            if (fd < 0) {
                // An interrupted call or a peer that gave up early is no reason to stop. Other
                // errors end the thread, including the one the shutdown in stop causes.
                if (errno == EINTR || errno == ECONNABORTED) {
                    continue;
                }
                return;
            }
            std::lock_guard<std::mutex> hold(m_lock);
            // Finished connections go first.
            m_connections.remove_if([](const std::unique_ptr<Connection>& c) { return c->done(); });
            m_connections.push_back(
                std::unique_ptr<Connection>(new Connection(fd, ntohl(peer.sin_addr.s_addr))));
        }
    }
    int m_fd = -1;
    std::atomic<std::uint16_t> m_port{0};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::list<std::unique_ptr<Connection>> m_connections;
};

// Returns a reference so that start and stop can assign through it. Callers hold g_listenerLock
// for reading and writing alike.
Listener*& TheListener() {
    static Listener* listener = nullptr;
    return listener;
}

std::mutex g_listenerLock;

// The port a client connects to: the configured one, or ours when the configuration asks for any.
std::uint16_t ClientPort() {
    const std::uint16_t configured = ConfiguredPort();
    if (configured != 0) {
        return configured;
    }
    // Not recursive, so ClientPort, and Connect which calls it, must not run while the caller
    // holds this lock. The result is 0 when nothing is listening, which Connect treats as a
    // failure.
    std::lock_guard<std::mutex> hold(g_listenerLock);
    return TheListener() != nullptr ? TheListener()->port() : 0;
}

// A connected socket to machine, or -1. Dotted text or a name of IPv4 addresses.
int Connect(const std::u16string& machine, const std::atomic<bool>& stop) {
    std::string name;
    for (char16_t c : machine) {
        // getaddrinfo takes narrow text, so a name with other than ASCII characters is refused
        // instead of being cut to its low bytes.
        if (c > 0x7F) {
            return -1;
        }
        name.push_back(static_cast<char>(c));
    }
    const std::uint16_t port = ClientPort();
    if (name.empty() || port == 0) {
        return -1;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    // IPv4 only, which also makes the result fit the sockaddr_in it is copied into. Only the first
    // address found is tried.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return -1;
    }
    sockaddr_in address;
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);
    address.sin_port = htons(port);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    // Kept to make the socket blocking again at the end. It is non-blocking only during connect,
    // so that the wait can be bounded and stop be noticed.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (result != 0 && errno == EINPROGRESS) {
        // Bounded: 50 rounds of 100 ms, or until the link is closed.
        for (int round = 0; round < 50 && !stop; ++round) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 100) > 0) {
                // Writability only says that the attempt is over; SO_ERROR tells whether it
                // succeeded.
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                result = error == 0 ? 0 : -1;
                break;
            }
        }
    }
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, flags);
    return fd;
}

std::u16string MachineOf(const std::u16string& url) {
    zu::vor::WideString machine;
    // A URL that cannot be parsed gives the same empty text as one without a machine, and callers
    // treat both as no remote host.
    if (zu::vor::wurlparse::extractMachine(url.c_str(), machine) < 0) {
        return std::u16string();
    }
    return std::u16string(machine.c_str(), machine.size());
}

// One subscription over a connection of its own.
class ClientLink : public RemoteLink {
public:
    ClientLink(RemotePoint& point, const std::u16string& url) : m_point(point), m_url(url) {
        // Connecting happens on this thread, so the constructor returns at once and a failure is
        // reported through the point.
        m_thread = std::thread([this] { run(); });
    }
    ~ClientLink() override { close(); }
    // May be called before the connection stands: the frame waits in m_out, and run sends it only
    // after the Subscribe frame.
    void write(const VarData& value) override {
        wendo::frame::Frame f;
        f.type = wendo::frame::Write;
        // Always 1, the id run subscribes with: a link has its own connection with a single
        // subscription on it, so ids need not differ.
        f.id = 1;
        f.value = value;
        queue(wendo::frame::Encode(f));
    }
    void setState(const ITEMSTATE& state) override {
        wendo::frame::Frame f;
        f.type = wendo::frame::SetState;
        f.id = 1;
        f.mask = state.fieldMask;
        f.flags = state.flags;
        queue(wendo::frame::Encode(f));
    }
    void close() override {
        // Makes a second call harmless, for instance the destructor's after an explicit close.
        if (!m_thread.joinable()) {
            return;
        }
        m_stop = true;
        // After the join nothing calls m_point any more, which is what close promises. It must
        // therefore not be called from the link's own thread, which would be joining itself.
        m_thread.join();
    }

private:
    void queue(std::vector<std::uint8_t> bytes) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_out.push_back(std::move(bytes));
    }
    // Sends what is queued; false when the connection failed.
    bool flush(int fd) {
        std::deque<std::vector<std::uint8_t>> out;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // The queue is swapped out so that the lock is not held while sending and write does
            // not wait for the network. Order is kept: the frames leave as they were queued.
            out.swap(m_out);
        }
        for (const auto& bytes : out) {
            if (!SendAll(fd, bytes)) {
                return false;
            }
        }
        return true;
    }
    void unreachable() {
        m_point.change(2u, VarData(), wendo::k_QualityHostUnreachable, 0, zu::vor::AbsTime::min);
    }
    // The link's thread: connect, subscribe, then alternate between sending queued frames and
    // receiving until closed or broken. m_point is touched only from here.
    void run() {
        const int fd = Connect(MachineOf(m_url), m_stop);
        if (fd < 0) {
            unreachable();
            return;
        }
        wendo::frame::Frame subscribe;
        subscribe.type = wendo::frame::Subscribe;
        subscribe.id = 1;
        // Read after the connection stands, so the flags are those of the point's state at that
        // moment.
        subscribe.flags = m_point.state().flags;
        subscribe.text = m_url;
        bool ok = SendAll(fd, wendo::frame::Encode(subscribe));
        wendo::frame::Reader reader;
        std::uint8_t buffer[4096];
        while (ok && !m_stop) {
            ok = flush(fd);
            pollfd p{fd, POLLIN, 0};
            // The short wait sets the pace for sending too: nothing wakes the poll when write
            // queues a frame, so it may lie about 20 ms before the next flush. It also bounds how
            // long close waits here.
            const int ready = ::poll(&p, 1, 20);
            if (!ok || ready <= 0) {
                continue;
            }
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ok = false;
                break;
            }
            reader.feed(buffer, static_cast<std::size_t>(n));
            wendo::frame::Frame f;
            wendo::frame::Reader::Result result;
            while ((result = reader.next(f)) == wendo::frame::Reader::Ready) {
                // An Answer with a status of 0 or more changes nothing on the point. Frames other
                // than Answer and Data are passed over.
                if (f.type == wendo::frame::Answer && f.status < 0) {
                    // A refused subscription reads as a variable that does not exist.
                    m_point.change(2u, VarData(), k_QualityNonexistent, 0, zu::vor::AbsTime::min);
                } else if (f.type == wendo::frame::Data) {
                    // The words go back in the order in which deliver took them from getWords.
                    const zu::vor::AbsTime time(nZUSS100::tFixedPoint128<64u, true>(
                        static_cast<std::int32_t>(f.time[0]), f.time[1], f.time[2], f.time[3]));
                    m_point.change(f.mask, f.value, f.quality, f.statusWord, time);
                }
            }
            // The loop above ends with NeedMore or Refused; only the second breaks the connection.
            ok = result != wendo::frame::Reader::Refused;
        }
        // ok is still true only when close ended the loop. A broken connection is reported as
        // unreachable, unless a close is under way already.
        if (ok) {
            flush(fd); // writes made before the close still go out
        } else if (!m_stop) {
            unreachable();
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }

    // A plain reference, so the point must outlive the link. RemotePoint owns the link in its last
    // member, which is destroyed first and joins the thread.
    RemotePoint& m_point;
    std::u16string m_url;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock; // guards m_out
    std::deque<std::vector<std::uint8_t>> m_out;
    std::thread m_thread;
};

} // namespace

// A second call while a listener exists does nothing. The lock is held through the start, so two
// callers cannot both open the port.
void StartFrontEnd() {
    std::lock_guard<std::mutex> hold(g_listenerLock);
    if (TheListener() != nullptr) {
        return;
    }
    Listener* listener = new Listener;
    if (!listener->start()) {
        delete listener; // the port is taken: the runtime serves in-process clients only
        std::fprintf(stderr, "wendo front end: cannot listen on 127.0.0.1 port %u\n",
                     static_cast<unsigned>(ConfiguredPort()));
        std::fflush(stderr);
        return;
    }
    // Published only once it listens, so ClientPort and boundPort see either no listener or one
    // with its port set.
    TheListener() = listener;
    std::fprintf(stderr, "wendo front end: listening on 127.0.0.1 port %u\n",
                 static_cast<unsigned>(listener->port()));
    std::fflush(stderr);
}

void StopFrontEnd() {
    Listener* listener;
    {
        std::lock_guard<std::mutex> hold(g_listenerLock);
        listener = TheListener();
        TheListener() = nullptr;
    }
    // Stopped outside the lock, because it joins threads and would otherwise hold up everyone
    // asking for the port meanwhile.
    if (listener != nullptr) {
        listener->stop();
        delete listener;
    }
}

std::unique_ptr<RemoteLink> OpenRemoteLink(RemotePoint& point, const std::u16string& url) {
    // Null tells RemotePoint::connect that there is no machine to reach, and it then reports the
    // host as unreachable itself.
    if (MachineOf(url).empty()) {
        return nullptr;
    }
    return std::unique_ptr<RemoteLink>(new ClientLink(point, url));
}

} // namespace wendort

namespace wendo {

// Blocks the caller until the answer is in or the time is up. On failure it returns k_Fail with
// entries empty; otherwise the status is the one the other side sent, which may itself be a
// failure.
std::int32_t BrowseRemote(const std::u16string& url, std::vector<frame::Entry>& entries) {
    entries.clear();
    // Connect wants a stop flag; nothing sets this one, so only its own time limit ends the
    // attempt.
    std::atomic<bool> never{false};
    const int fd = wendort::Connect(wendort::MachineOf(url), never);
    if (fd < 0) {
        return k_Fail;
    }
    frame::Frame ask;
    ask.type = frame::Browse;
    ask.id = 1;
    ask.text = url;
    std::int32_t status = k_Fail;
    if (wendort::SendAll(fd, frame::Encode(ask))) {
        frame::Reader reader;
        std::uint8_t buffer[4096];
        // Bounded: 100 rounds of 100 ms for the answer.
        for (int round = 0; round < 100; ++round) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            reader.feed(buffer, static_cast<std::size_t>(n));
            frame::Frame f;
            // A long answer may take several receives: NeedMore falls through both tests and the
            // next round reads on.
            const frame::Reader::Result result = reader.next(f);
            if (result == frame::Reader::Ready && f.type == frame::BrowseResult) {
                status = f.status;
                entries = f.entries;
                break;
            }
            if (result == frame::Reader::Refused) {
                break;
            }
        }
    }
    ::close(fd);
    return status;
}

} // namespace wendo

namespace wendotest {
// The port really bound, also when 0 was configured, or 0 when no listener is running.
std::uint16_t boundPort() {
    std::lock_guard<std::mutex> hold(wendort::g_listenerLock);
    return wendort::TheListener() != nullptr ? wendort::TheListener()->port() : 0;
}
} // namespace wendotest
