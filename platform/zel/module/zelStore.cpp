// zel.out: the storage service stand-in. One store per process, its committed state kept as
// one image file under the controller root; clients with pending writes of their own; the lock
// between clients; one service thread that delivers each commit to the observers as a batch.
//
// Threads: every interface method may be called on any thread; g_m guards the store, the
// clients' pending writes and the controls. The service thread takes g_m only to pick the next
// batch and observer; it calls observers without it, so an observer may call back into the
// store. Reference counts are atomic and need no lock.
#include "zel.h"
#include "zelImage.h"
#include "zelTest.h"
#include "zelUtilsInternal.h"
#include "zuRtFs.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using zeltest::Kind;
using zeltest::Value;

namespace {

// Asked of an interface pointer to find the stand-in's own object behind it (no reference).
constexpr ZELGUID IID_ZelInternal = {
    0x2F0E51A7, 0x93B2, 0x4C1D, {0x8E, 0x55, 0x0A, 0x6B, 0x71, 0x3C, 0x94, 0xD2}};

// This is the path as the controller sees it. hostPath puts the runtime root in front, so with
// ZU_RT_ROOT unset it becomes "runtime/c/zu-rt/zel/store.zel". The console messages print the
// controller path, without that root.
const char kImage[] = "/c/zu-rt/zel/store.zel";

// The mutex is not recursive. A helper marked as holding g_m must not lock it again, and code that
// takes it itself, such as closeStore(), must be called without it.
std::mutex g_m;
// Sum of the reference counts of all live interface objects. Counted adds one for a new object and
// for each AddRef and takes one off for each Release, so it returns to zero once the clients have
// let go of everything.
std::atomic<std::uint32_t> g_liveRefs{0};

// ---- controls --------------------------------------------------------------------------------

struct Fault {
    // Calls that still pass before the failures start. It is used up completely before count
    // begins to fall.
    std::uint32_t skip = 0;
    // Failures still to give. A stored entry has at least 1 here, because failCall erases the
    // entry for a count of 0; a stored 0 would wrap round when injected() decrements it.
    std::uint32_t count = 0;
    ZELSTATUS status = ZEL_E_FAIL;
};

// Everything the test controls can switch, apart from the store itself. The default values mean
// normal behaviour, which lets reset() restore it by assigning a fresh ControlState.
struct ControlState {
    std::map<std::string, Fault> faults;
    zeltest::Answer answer = zeltest::Answer::Normal;
    ZELSTATUS answerStatus = ZEL_E_NOCONFIGURATION;
    // An object looks here only for the fast interface, while a configuration object looks for
    // whatever id it is asked, before matching it.
    std::set<ZELGUID> refused;
    std::uint32_t lockRefusals = 0;
    bool fillOver = false;
    bool blobMissing = false;
    zeltest::Cut cut = zeltest::Cut::None;
    zeltest::Request request;
};
ControlState g_ctl;

// The status an injected failure gives this call of the method, or 0. Holds g_m.
ZELSTATUS injected(const char* method) {
    // Example: after failCall(m, 2, status, 1) the first call of m passes and lowers skip to 0,
    // the second and third calls get the status, and the third also erases the entry, so the
    // fourth passes again.
    auto f = g_ctl.faults.find(method);
    if (f == g_ctl.faults.end())
        return 0;
    if (f->second.skip > 0) {
        --f->second.skip;
        return 0;
    }
    // The status is copied out first because the entry, and f with it, may be erased on the next
    // step.
    const ZELSTATUS s = f->second.status;
    if (--f->second.count == 0)
        g_ctl.faults.erase(f);
    return s;
}

// ---- the store -------------------------------------------------------------------------------

class ClientImpl;

// What one client has written to one object and not yet committed. For an object it created,
// writes holds the complete property set; for a committed object it is an overlay holding just the
// properties written.
struct PendingObject {
    bool created = false;
    std::map<std::uint32_t, Value> writes;
};

// The state of one client, kept apart from its ClientImpl. Objects, blobs and observer entries
// share it through CorePtr, so it outlives the configuration object and lets leftover interfaces
// answer ZEL_E_FOREIGN once alive is false.
struct ClientCore {
    ZELGUID id{};
    bool alive = true;
    // A plain pointer with no reference of its own, since a counted one would keep the client from
    // ever ending. ClientImpl::destroy sets it to null under g_m.
    ClientImpl* com = nullptr;
    std::map<ZELGUID, PendingObject> pending;
    // An id in this list has an entry in pending with created set. commitClient relies on that
    // when it calls pending.at(id).
    std::vector<ZELGUID> created; // creation order of the pending new objects
    std::set<ZELGUID> removed;
    // Holds the same ids as removed. The set answers visible() quickly, and this list gives the
    // order in which a commit applies and reports the removals.
    std::vector<ZELGUID> removedOrder;

    // The four containers refer to the same ids, so they are emptied together; clearing just some
    // of them would break the pairing that commitClient depends on.
    void discard() {
        pending.clear();
        created.clear();
        removed.clear();
        removedOrder.clear();
    }
};
typedef std::shared_ptr<ClientCore> CorePtr;

// One unit of work for the service thread. When scripted is set, deliver() plays steps and ignores
// the lists; otherwise it builds the callbacks from the committer and the three lists.
struct Batch {
    ZELGUID committer{};
    std::vector<ZELGUID> removed;
    std::vector<ZELGUID> added;
    // Object id and the ids of the properties written, without their values. An observer reads the
    // values through the object it is given.
    std::vector<std::pair<ZELGUID, std::vector<std::uint32_t>>> changed;
    bool scripted = false;
    std::vector<zeltest::Step> steps;
};

// One registration. It owns one reference on the observer, taken in AddObserver, and ties it to
// the client it came through. The same observer added twice has two entries and hears each batch
// twice.
struct ObserverEntry {
    IzelStorageObserver3* observer;
    CorePtr core;
};

struct Store {
    bool open = false;
    // The flock on store.lock lasts as long as this descriptor is open, so closing it is what lets
    // another process open the store.
    int lockFd = -1;
    std::uint32_t opens = 0;
    std::int32_t inits = 0;
    // Committed state, keyed by id and then by property. It must hold the same ids as order,
    // because imageOf looks up each id of order here with at().
    std::map<ZELGUID, std::map<std::uint32_t, Value>> objects;
    // Ids in creation order, which the map cannot give because it sorts by GUID. Enumeration, the
    // image and the change lists follow this order.
    std::vector<ZELGUID> order;
    std::vector<CorePtr> clients;
    // The client that holds the lock, or null. There is one holder for the whole store, whatever
    // group a request names. The pointer is only compared, not followed, and it is cleared when
    // that client ends or the store closes.
    ClientCore* lockHolder = nullptr;
    std::vector<ObserverEntry> observers;
    // The batch being delivered stays at the front until its last observer has been called, and
    // new batches go to the back.
    std::deque<Batch> queue;
    bool busy = false;                       // the service thread is delivering a batch
    IzelStorageObserver3* current = nullptr; // the observer being called
    // Lets a call find out that it is running inside an observer callback, where waiting for the
    // current callback to end would wait for itself. It is the empty id while no service thread
    // runs.
    std::thread::id serviceId;
    std::thread service;
    bool stopping = false;
    // Signalled when a batch is queued or stopping is set; the service thread waits on it.
    std::condition_variable work;
    // Signalled after each observer call and after each finished batch. Those who remove observers
    // wait on it for current to change, and waitDelivered waits on it for the queue to empty.
    std::condition_variable idle;
};
Store g_store;

std::string hostPath(const char* controllerPath) {
    // The root is looked up again on each call and not remembered from the opening. It has to stay
    // the same while the store is open, or the next image would go to a different folder from the
    // one whose lock is held.
    return zuRtHostPath(controllerPath);
}
std::string imagePath() {
    return hostPath(kImage);
}
std::string tempPath() {
    // The temporary file sits in the image's own folder, so the rename in writeImage stays within
    // one file system and replaces the image in one step.
    return imagePath() + ".tmp";
}
std::string seedPath() {
    return hostPath("/c/zu-rt/zel/seed.zel");
}
std::string folderPath() {
    return hostPath("/c/zu-rt/zel");
}

void console(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    // Flushed at once, because _exit in writeImage does not write out what stdio still buffers.
    std::fflush(stdout);
}

ZELGUID newGuid() {
    // The generator is shared by all callers and has no lock of its own, so newGuid must be called
    // with g_m held. The same lock covers the look into g_store.objects below.
    static std::mt19937 gen(
        std::random_device{}() ^
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (;;) {
        ZELGUID g;
        g.Data1 = gen();
        const std::uint32_t w = gen();
        g.Data2 = static_cast<std::uint16_t>(w);
        // The top four bits are set to 4, the version of a random GUID. Example: w = 0xABCD1234
        // gives Data2 = 0x1234 and Data3 = (0xABCD & 0x0FFF) | 0x4000 = 0x4BCD.
        g.Data3 = static_cast<std::uint16_t>(((w >> 16) & 0x0FFF) | 0x4000);
        const std::uint32_t a = gen(), b = gen();
        for (int i = 0; i < 4; ++i) {
            g.Data4[i] = static_cast<std::uint8_t>(a >> (8 * i));
            g.Data4[4 + i] = static_cast<std::uint8_t>(b >> (8 * i));
        }
        // The top two bits become binary 10, the usual GUID variant: 0xFF turns into 0xBF and 0x00
        // into 0x80.
        g.Data4[0] = static_cast<std::uint8_t>((g.Data4[0] & 0x3F) | 0x80);
        // Tries again for the null id or one already committed. Ids that are still pending in a
        // client are not known here, so CreateInstance checks its own pending objects as well.
        if (!zelimage::isNullId(g) && !g_store.objects.count(g))
            return g;
    }
}

bool readFile(const std::string& path, std::string& bytes, bool& missing) {
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        // Tells a file that does not exist from one that cannot be opened. openStore falls back to
        // the seed only in the first case; otherwise it would write the seed over an image that is
        // there but unreadable.
        missing = errno == ENOENT;
        return false;
    }
    bytes.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A read broken off by a signal has delivered nothing, so it is simply repeated.
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        // write may take fewer bytes than offered. Example: of 10 bytes it takes 4, so p moves on
        // by 4 and the loop offers the remaining 6.
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Replaces the image: a temporary file beside it, flushed, renamed over it, the folder
// flushed. On any failure the temporary file goes and the old image stays.
bool writeImage(const std::string& bytes) {
    const std::string temp = tempPath();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok;
    if (g_ctl.cut == zeltest::Cut::InsideImage) {
        // Half of the bytes are left in the temporary file and the old image is untouched. The
        // next openStore removes that leftover.
        writeAll(fd, bytes.data(), bytes.size() / 2);
        ::_exit(77);
    }
    // The data is flushed before the rename. Without this a power loss could leave the image's
    // name on a file whose contents never reached the disk.
    ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is closed even when writing
    // already failed; with ok in front, a failure would skip the call.
    ok = ::close(fd) == 0 && ok;
    if (ok && g_ctl.cut == zeltest::Cut::BeforeRename)
        ::_exit(77);
    ok = ok && ::rename(temp.c_str(), imagePath().c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (g_ctl.cut == zeltest::Cut::AfterRename)
        ::_exit(77);
    // By now the new image is in place, so a folder that cannot be opened or flushed does not turn
    // the write into a failure.
    const int dir = ::open(folderPath().c_str(), O_RDONLY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Lists the objects in the sequence of order. openStore rebuilds its order from the sequence in
// the image, which is how creation order outlasts a restart. An id in order that is missing from
// objects makes at() throw.
zelimage::Image imageOf(const std::map<ZELGUID, std::map<std::uint32_t, Value>>& objects,
                        const std::vector<ZELGUID>& order) {
    zelimage::Image image;
    for (const ZELGUID& id : order) {
        zelimage::Object o;
        o.id = id;
        o.props = objects.at(id);
        image.push_back(o);
    }
    return image;
}

void makeFolders() {
    std::string path = folderPath();
    // Creates each leading part of the path in turn: for "runtime/c/zu-rt/zel" that is "runtime",
    // "runtime/c", "runtime/c/zu-rt" and the whole path. Starting at 1 skips the empty part before
    // a leading slash. Results are ignored because a folder usually exists already; a real failure
    // shows when the lock file cannot be opened.
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0755);
}

void serviceLoop();

// Holds g_m. Opens the store: the process lock, a leftover temporary file removed, the image
// read and checked, or the seed copied when there is no image.
ZELSTATUS openStore() {
    // Repeated calls cost nothing, so the entry point and the controls can call this before each
    // use without checking first.
    if (g_store.open)
        return ZEL_S_OK;
    makeFolders();
    const std::string lockPath = folderPath() + "/store.lock";
    // The lock must be held before the temporary file is removed, since without it that file could
    // belong to another process in the middle of a commit. O_CLOEXEC keeps a program started by
    // this process from inheriting the descriptor and holding the lock on.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0)
            ::close(fd);
        console(std::string("zel: the store ") + kImage + " is in use by another process\n");
        return ZEL_E_STORE;
    }
    ::unlink(tempPath().c_str());
    std::string bytes, why;
    bool missing;
    zelimage::Image image;
    // There are four outcomes: an image that reads well is used, one that is present but
    // unreadable or refused fails the opening, a missing one is replaced by the seed, and with no
    // seed either the store starts empty and gets its image at the first write.
    if (readFile(imagePath(), bytes, missing)) {
        if (!zelimage::read(bytes, image, &why)) {
            console(std::string("zel: refused the store image ") + kImage + ": " + why + "\n");
            ::close(fd);
            return ZEL_E_STORE;
        }
    } else if (!missing) {
        console(std::string("zel: cannot read the store image ") + kImage + "\n");
        ::close(fd);
        return ZEL_E_STORE;
    } else if (readFile(seedPath(), bytes, missing)) {
        if (!zelimage::read(bytes, image, &why)) {
            console(std::string("zel: refused the seed image /c/zu-rt/zel/seed.zel: ") + why + "\n");
            ::close(fd);
            return ZEL_E_STORE;
        }
        // The seed is written out as the image at once, so later openings read the image and
        // changes to the seed no longer matter.
        if (!writeImage(zelimage::write(image))) {
            console(std::string("zel: cannot write the store image ") + kImage + "\n");
            ::close(fd);
            return ZEL_E_STORE;
        }
    }
    // The store's state is touched only from here on, after the image has been accepted, so a
    // failed opening leaves it closed and unchanged.
    g_store.objects.clear();
    g_store.order.clear();
    for (const auto& o : image) {
        g_store.objects[o.id] = o.props;
        g_store.order.push_back(o.id);
    }
    g_store.lockFd = fd;
    g_store.open = true;
    // closeStore left this set. Still true, it would make the new service thread end as soon as
    // its queue is empty.
    g_store.stopping = false;
    ++g_store.opens;
    // The thread starts by taking g_m, which the caller still holds, so it does nothing until the
    // opening is complete and the lock released.
    g_store.service = std::thread(serviceLoop);
    return ZEL_S_OK;
}

// Takes g_m itself. Delivers what is queued, ends every client's pending work and the
// observers, and closes the store.
void closeStore() {
    std::unique_lock<std::mutex> lock(g_m);
    if (!g_store.open)
        return;
    // The service thread checks this flag together with the queue and leaves only when the queue
    // is empty, so batches already queued are still delivered.
    g_store.stopping = true;
    g_store.work.notify_all();
    // The join has to happen without g_m, because the service thread takes it between observers
    // and would otherwise never finish. For the same reason closeStore must not be called from an
    // observer callback: a thread cannot join itself.
    std::thread service = std::move(g_store.service);
    lock.unlock();
    if (service.joinable())
        service.join();
    lock.lock();
    for (auto& c : g_store.clients) {
        // Clients may still hold their interfaces. Their cores are marked dead instead of being
        // destroyed, so later reads, writes and commits answer ZEL_E_FOREIGN.
        c->alive = false;
        c->discard();
    }
    g_store.clients.clear();
    g_store.lockHolder = nullptr;
    // The observers are taken out under the lock and released after it. Release runs the client's
    // code, which may call back into the store and would block on g_m.
    std::vector<ObserverEntry> observers;
    observers.swap(g_store.observers);
    g_store.objects.clear();
    g_store.order.clear();
    ::close(g_store.lockFd);
    g_store.lockFd = -1;
    g_store.open = false;
    lock.unlock();
    for (auto& o : observers)
        o.observer->Release();
}

// ---- views of the objects for one client -----------------------------------------------------

bool visible(const ClientCore& c, const ZELGUID& id) {
    // The client's own removal comes first, then objects it created, then the committed ones.
    // Another client's pending objects stay hidden, and an object that another client removed by a
    // commit vanishes here too, even if this client has pending writes for it. Needs g_m.
    if (c.removed.count(id))
        return false;
    auto p = c.pending.find(id);
    if (p != c.pending.end() && p->second.created)
        return true;
    return g_store.objects.count(id) != 0;
}

// Holds g_m.
ZELSTATUS readProp(const ClientCore& c, const ZELGUID& id, std::uint32_t prop, Kind kind, Value& out) {
    if (!c.alive)
        return ZEL_E_FOREIGN;
    if (!visible(c, id))
        return ZEL_E_NOOBJECT;
    // The client's own pending write wins over the committed value, which is how a client sees its
    // changes before Commit while others still read the old value.
    const Value* found = nullptr;
    bool created = false;
    auto p = c.pending.find(id);
    if (p != c.pending.end()) {
        created = p->second.created;
        auto w = p->second.writes.find(prop);
        if (w != p->second.writes.end())
            found = &w->second;
    }
    // An object created by this client is not in g_store.objects yet, so at() would throw for it.
    // For the others visible() has just shown that the id is there.
    if (!found && !created) {
        const auto& props = g_store.objects.at(id);
        auto v = props.find(prop);
        if (v != props.end())
            found = &v->second;
    }
    if (!found) {
        // An unwritten property is a success, not an error: a fresh Value with the kind asked for
        // holds 0, empty texts and lists, and no reference.
        out = Value();
        out.kind = kind;
        return ZEL_S_OK;
    }
    if (found->kind != kind)
        return ZEL_E_WRONGKIND;
    // A full copy, so that a caller such as GetString can go on using it after releasing g_m.
    out = *found;
    return ZEL_S_OK;
}

// Records the write in the client's pending work only. Needs g_m.
ZELSTATUS writeProp(ClientCore& c, const ZELGUID& id, std::uint32_t prop, const Value& v) {
    if (!c.alive)
        return ZEL_E_FOREIGN;
    if (!visible(c, id))
        return ZEL_E_NOOBJECT;
    // For a committed object this may add the pending entry, with created left false. The kind is
    // not compared with the old one: after SetI32 on a property committed as U32, this client's
    // GetU32 answers ZEL_E_WRONGKIND while other clients still read the U32.
    c.pending[id].writes[prop] = v;
    return ZEL_S_OK;
}

// ---- interface objects -----------------------------------------------------------------------

// The counting every interface object shares: each reference handed out counts as live until
// released.
class Counted {
protected:
    // Matches m_refs starting at 1: a new object already carries the reference of whoever receives
    // it, so it is handed out without a further AddRef.
    Counted() { g_liveRefs.fetch_add(1); }
    std::uint32_t addRef() {
        g_liveRefs.fetch_add(1);
        return m_refs.fetch_add(1) + 1;
    }
    // True when this was the last reference.
    bool release(std::uint32_t& left) {
        g_liveRefs.fetch_sub(1);
        // fetch_sub returns the count before the subtraction. Example: with two references it
        // returns 2, left is 1 and the object stays; the next release gives left 0 and the caller
        // must destroy it.
        left = m_refs.fetch_sub(1) - 1;
        return left == 0;
    }

private:
    std::atomic<std::uint32_t> m_refs{1};
};

// Gives a class its AddRef and Release on top of Counted. The class supplies destroy(). After
// destroy() the object is gone, so Release returns its local left and touches no member.
#define ZEL_COUNTED(Class)                                                                                   \
    std::uint32_t AddRef() override {                                                                        \
        return addRef();                                                                                     \
    }                                                                                                        \
    std::uint32_t Release() override {                                                                       \
        std::uint32_t left;                                                                                  \
        if (release(left))                                                                                   \
            destroy();                                                                                       \
        return left;                                                                                         \
    }

bool isIid(const ZELGUID& a, const ZELGUID& b) {
    return a == b;
}

class ObjectImpl;
// Finds the ObjectImpl behind an interface pointer, or null when the pointer is not one of this
// store's objects. No reference is added, so the result is good only as long as the caller's own
// pointer.
ObjectImpl* ownObject(IzelObject* object);

// A handle made of a client core and an id, with no property data of its own. Each read and write
// goes to the store under g_m, so several handles for one object always agree, though their
// pointers differ.
class ObjectImpl final : public IzelObject, public IzelFastObject, private Counted {
public:
    ObjectImpl(const CorePtr& core, const ZELGUID& id) : m_core(core), m_id(id) {}
    ZEL_COUNTED(ObjectImpl)

    const ZELGUID& id() const { return m_id; }

    ZELSTATUS QueryInterface(const ZELGUID& iid, void** out) override {
        if (!out)
            return ZEL_E_POINTER;
        *out = nullptr;
        // Answered before the lock and without a reference. The pointer is stored as an
        // ObjectImpl, not as one of its interfaces, because ownObject casts it straight back to
        // that type.
        if (isIid(iid, IID_ZelInternal)) {
            *out = this;
            return ZEL_S_OK;
        }
        std::lock_guard<std::mutex> lock(g_m);
        // Both bases derive from IzelUnknown, so a plain cast would be ambiguous. The IzelObject
        // side is the one used for IID_IzelUnknown.
        if (isIid(iid, IID_IzelUnknown) || isIid(iid, IID_IzelObject))
            *out = static_cast<IzelObject*>(this);
        else if (isIid(iid, IID_IzelFastObject) && !g_ctl.refused.count(iid))
            *out = static_cast<IzelFastObject*>(this);
        else
            return ZEL_E_NOINTERFACE;
        addRef();
        return ZEL_S_OK;
    }

    ZELSTATUS GetID(ZELGUID* id) override {
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelObject::GetID"))
            return s;
        if (!id)
            return ZEL_E_POINTER;
        *id = m_id;
        return ZEL_S_OK;
    }
    ZELSTATUS GetStorage(IzelStorage** storage) override;

    ZELSTATUS GetGuid(std::uint32_t prop, ZELGUID* value) override {
        return get("IzelObject::GetGuid", prop, Kind::Guid, value,
                   [](const Value& v, ZELGUID* o) { *o = v.guid; });
    }
    ZELSTATUS SetGuid(std::uint32_t prop, const ZELGUID& value) override {
        Value v;
        v.kind = Kind::Guid;
        v.guid = value;
        return set("IzelObject::SetGuid", prop, v);
    }
    ZELSTATUS GetI32(std::uint32_t prop, std::int32_t* value) override {
        return get("IzelObject::GetI32", prop, Kind::I32, value,
                   [](const Value& v, std::int32_t* o) { *o = v.i32; });
    }
    ZELSTATUS SetI32(std::uint32_t prop, std::int32_t value) override {
        Value v;
        v.kind = Kind::I32;
        v.i32 = value;
        return set("IzelObject::SetI32", prop, v);
    }
    ZELSTATUS GetU32(std::uint32_t prop, std::uint32_t* value) override {
        return get("IzelObject::GetU32", prop, Kind::U32, value,
                   [](const Value& v, std::uint32_t* o) { *o = v.u32; });
    }
    ZELSTATUS SetU32(std::uint32_t prop, std::uint32_t value) override {
        Value v;
        v.kind = Kind::U32;
        v.u32 = value;
        return set("IzelObject::SetU32", prop, v);
    }
    ZELSTATUS GetF64(std::uint32_t prop, double* value) override {
        return get("IzelObject::GetF64", prop, Kind::F64, value,
                   [](const Value& v, double* o) { *o = v.f64; });
    }
    ZELSTATUS SetF64(std::uint32_t prop, double value) override {
        Value v;
        v.kind = Kind::F64;
        v.f64 = value;
        return set("IzelObject::SetF64", prop, v);
    }
    ZELSTATUS GetString(std::uint32_t prop, char16_t** text) override {
        if (!text)
            return ZEL_E_POINTER;
        *text = nullptr;
        Value v;
        {
            std::lock_guard<std::mutex> lock(g_m);
            if (ZELSTATUS s = injected("IzelObject::GetString"))
                return s;
            if (ZELSTATUS s = readProp(*m_core, m_id, prop, Kind::Text, v))
                return s;
        }
        *text = zelutilsAllocText(v.text.data(), static_cast<std::uint32_t>(v.text.size()));
        // The text was allocated from the copy, after g_m was released. A failed allocation leaves
        // *text null and must not pass as success.
        return *text ? ZEL_S_OK : ZEL_E_FAIL;
    }
    ZELSTATUS SetString(std::uint32_t prop, const char16_t* text) override {
        if (!text)
            return ZEL_E_POINTER;
        Value v;
        v.kind = Kind::Text;
        // Copies up to the terminating NUL, so the caller keeps its buffer. The empty text is a
        // valid value; a null pointer was turned away above.
        v.text = text;
        return set("IzelObject::SetString", prop, v);
    }
    ZELSTATUS GetStringArray(std::uint32_t prop, std::uint32_t capacity, char16_t** texts,
                             std::uint32_t* count) override {
        if (!count)
            return ZEL_E_POINTER;
        Value v;
        bool over;
        {
            std::lock_guard<std::mutex> lock(g_m);
            if (ZELSTATUS s = injected("IzelObject::GetStringArray"))
                return s;
            if (ZELSTATUS s = readProp(*m_core, m_id, prop, Kind::Texts, v))
                return s;
            over = g_ctl.fillOver;
        }
        const std::uint32_t n = static_cast<std::uint32_t>(v.texts.size());
        // The counting pass: it reports the full number and allocates nothing. The lock is not
        // held between this and the fill pass, so the number can change in between.
        if (capacity == 0 || !texts) {
            *count = n;
            return ZEL_S_OK;
        }
        // Example: with 5 texts and a capacity of 3, three entries are filled and the count is 3.
        // With the over-capacity control on, the count says 4 though still just 3 entries were
        // written.
        const std::uint32_t m = n < capacity ? n : capacity;
        for (std::uint32_t i = 0; i < m; ++i)
            texts[i] = zelutilsAllocText(v.texts[i].data(), static_cast<std::uint32_t>(v.texts[i].size()));
        *count = over ? capacity + 1 : m;
        return ZEL_S_OK;
    }
    ZELSTATUS SetStringArray(std::uint32_t prop, std::uint32_t count, const char16_t* const* texts) override {
        if (count > 0 && !texts)
            return ZEL_E_POINTER;
        Value v;
        v.kind = Kind::Texts;
        // The value is built completely before it is stored, so a null entry halfway fails the
        // call and leaves the old array as it was.
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!texts[i])
                return ZEL_E_POINTER;
            v.texts.push_back(texts[i]);
        }
        return set("IzelObject::SetStringArray", prop, v);
    }
    ZELSTATUS GetBlob(std::uint32_t prop, IzelBlob** blob) override;

    ZELSTATUS GetReference(std::uint32_t prop, IzelObject** object) override {
        if (!object)
            return ZEL_E_POINTER;
        *object = nullptr;
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelObject::GetReference"))
            return s;
        Value v;
        if (ZELSTATUS s = readProp(*m_core, m_id, prop, Kind::Ref, v))
            return s;
        // A reference to an object this client cannot see reads as no object with a success
        // status, so callers have to check the pointer as well as the status.
        if (v.hasRef && visible(*m_core, v.ref))
            *object = new ObjectImpl(m_core, v.ref);
        return ZEL_S_OK;
    }
    ZELSTATUS SetReference(std::uint32_t prop, IzelObject* object) override {
        Value v;
        v.kind = Kind::Ref;
        // A null object is allowed and stores an empty reference. Otherwise only the id is kept
        // and no reference on the object; whether the id can be seen is decided anew at each read.
        if (object) {
            ObjectImpl* own = ownObject(object);
            if (!own)
                return ZEL_E_INVALIDARG;
            v.hasRef = true;
            v.ref = own->id();
        }
        return set("IzelObject::SetReference", prop, v);
    }
    ZELSTATUS GetReferenceArray(std::uint32_t prop, std::uint32_t capacity, IzelObject** objects,
                                std::uint32_t* count) override {
        return refs("IzelObject::GetReferenceArray", prop, capacity, objects, count);
    }
    ZELSTATUS GetReferenceArray(std::uint32_t prop, std::uint32_t capacity, const ZELGUID&,
                                IzelObject** objects, std::uint32_t* count) override {
        return refs("IzelFastObject::GetReferenceArray", prop, capacity, objects, count);
    }
    ZELSTATUS SetReferenceArray(std::uint32_t prop, std::uint32_t count,
                                IzelObject* const* objects) override {
        if (count > 0 && !objects)
            return ZEL_E_POINTER;
        Value v;
        v.kind = Kind::Refs;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Unlike SetReference, a null entry is refused here, because a list has no way to
            // store an empty reference.
            ObjectImpl* own = objects[i] ? ownObject(objects[i]) : nullptr;
            if (!own)
                return ZEL_E_INVALIDARG;
            v.refs.push_back(own->id());
        }
        return set("IzelObject::SetReferenceArray", prop, v);
    }

    const CorePtr& core() const { return m_core; }

private:
    void destroy() { delete this; }

    // The shared path of the plain getters: failure injection, null check, read, then take copies
    // the one member that belongs to the kind. out is not written on any failure.
    template <class T, class F>
    ZELSTATUS get(const char* method, std::uint32_t prop, Kind kind, T* out, F take) {
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected(method))
            return s;
        if (!out)
            return ZEL_E_POINTER;
        Value v;
        if (ZELSTATUS s = readProp(*m_core, m_id, prop, kind, v))
            return s;
        take(v, out);
        return ZEL_S_OK;
    }
    ZELSTATUS set(const char* method, std::uint32_t prop, const Value& v) {
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected(method))
            return s;
        return writeProp(*m_core, m_id, prop, v);
    }
    // Serves both list reads, which differ only in the method name used for injected failures.
    ZELSTATUS refs(const char* method, std::uint32_t prop, std::uint32_t capacity, IzelObject** objects,
                   std::uint32_t* count) {
        if (!count)
            return ZEL_E_POINTER;
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected(method))
            return s;
        Value v;
        if (ZELSTATUS s = readProp(*m_core, m_id, prop, Kind::Refs, v))
            return s;
        // A removed object drops out of the list.
        std::vector<ZELGUID> live;
        for (const auto& g : v.refs)
            if (visible(*m_core, g))
                live.push_back(g);
        // Counts what is left after the filter. Example: four stored references, one of them to a
        // removed object, report 3, and a fill pass hands out those three in stored order.
        const std::uint32_t n = static_cast<std::uint32_t>(live.size());
        if (capacity == 0 || !objects) {
            *count = n;
            return ZEL_S_OK;
        }
        const std::uint32_t m = n < capacity ? n : capacity;
        for (std::uint32_t i = 0; i < m; ++i)
            objects[i] = new ObjectImpl(m_core, live[i]);
        *count = g_ctl.fillOver ? capacity + 1 : m;
        return ZEL_S_OK;
    }

    // Keeps the client's core in existence after the client itself ended, so a handle held too
    // long gets ZEL_E_FOREIGN instead of reading freed memory.
    CorePtr m_core;
    ZELGUID m_id;
};

ObjectImpl* ownObject(IzelObject* object) {
    void* p = nullptr;
    // QueryImpl answers the same internal id with a pointer of its own type. The two cannot be
    // mixed up because this function takes an IzelObject and EnumObjects asks an IzelQuery.
    if (object->QueryInterface(IID_ZelInternal, &p) != ZEL_S_OK)
        return nullptr;
    return static_cast<ObjectImpl*>(p);
}

// Stands for one blob property, not for a copy of its bytes. GetBytes reads the value as it is at
// that moment, and SetBytes becomes a pending write like the other setters.
class BlobImpl final : public IzelBlob, private Counted {
public:
    BlobImpl(const CorePtr& core, const ZELGUID& id, std::uint32_t prop)
        : m_core(core), m_id(id), m_prop(prop) {}
    ZEL_COUNTED(BlobImpl)

    ZELSTATUS QueryInterface(const ZELGUID& iid, void** out) override {
        if (!out)
            return ZEL_E_POINTER;
        *out = nullptr;
        if (!isIid(iid, IID_IzelUnknown) && !isIid(iid, IID_IzelBlob))
            return ZEL_E_NOINTERFACE;
        *out = static_cast<IzelBlob*>(this);
        addRef();
        return ZEL_S_OK;
    }
    ZELSTATUS GetBytes(std::uint32_t size, std::uint8_t* bytes, std::uint32_t* got) override {
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelBlob::GetBytes"))
            return s;
        if (!got)
            return ZEL_E_POINTER;
        Value v;
        if (ZELSTATUS s = readProp(*m_core, m_id, m_prop, Kind::Blob, v))
            return s;
        const std::uint32_t n = static_cast<std::uint32_t>(v.bytes.size());
        if (size == 0 || !bytes) {
            *got = n;
            return ZEL_S_OK;
        }
        const std::uint32_t m = n < size ? n : size;
        for (std::uint32_t i = 0; i < m; ++i)
            bytes[i] = v.bytes[i];
        *got = m;
        return ZEL_S_OK;
    }
    ZELSTATUS SetBytes(std::uint32_t size, const std::uint8_t* bytes) override {
        if (size > 0 && !bytes)
            return ZEL_E_POINTER;
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelBlob::SetBytes"))
            return s;
        Value v;
        v.kind = Kind::Blob;
        // With size 0 the range is empty, which stores an empty blob and is why bytes may be null
        // in that case.
        v.bytes.assign(bytes, bytes + size);
        return writeProp(*m_core, m_id, m_prop, v);
    }

private:
    void destroy() { delete this; }
    CorePtr m_core;
    ZELGUID m_id;
    std::uint32_t m_prop;
};

ZELSTATUS ObjectImpl::GetBlob(std::uint32_t prop, IzelBlob** blob) {
    if (!blob)
        return ZEL_E_POINTER;
    *blob = nullptr;
    std::lock_guard<std::mutex> lock(g_m);
    if (ZELSTATUS s = injected("IzelObject::GetBlob"))
        return s;
    Value v;
    // The value read is not used; the call checks that the object is visible and the property is a
    // blob. An unwritten property passes, so a client can get a blob for it and fill it with
    // SetBytes.
    if (ZELSTATUS s = readProp(*m_core, m_id, prop, Kind::Blob, v))
        return s;
    if (!g_ctl.blobMissing)
        *blob = new BlobImpl(m_core, m_id, prop);
    return ZEL_S_OK;
}

// Walks a list of ids fixed when EnumObjects ran. Later changes do not alter it, so an id it
// returns may already be removed and GetObject can fail for it.
class EnumImpl final : public IzelEnumID, private Counted {
public:
    explicit EnumImpl(std::vector<ZELGUID> ids) : m_ids(std::move(ids)) {}
    ZEL_COUNTED(EnumImpl)

    ZELSTATUS QueryInterface(const ZELGUID& iid, void** out) override {
        if (!out)
            return ZEL_E_POINTER;
        *out = nullptr;
        if (!isIid(iid, IID_IzelUnknown) && !isIid(iid, IID_IzelEnumID))
            return ZEL_E_NOINTERFACE;
        *out = static_cast<IzelEnumID*>(this);
        addRef();
        return ZEL_S_OK;
    }
    ZELSTATUS Next(std::uint32_t count, ZELGUID* ids, std::uint32_t* fetched) override {
        {
            std::lock_guard<std::mutex> lock(g_m);
            if (ZELSTATUS s = injected("IzelEnumID::Next"))
                return s;
        }
        if ((count > 0 && !ids) || !fetched)
            return ZEL_E_POINTER;
        std::uint32_t n = 0;
        while (n < count && m_next < m_ids.size())
            ids[n++] = m_ids[m_next++];
        *fetched = n;
        // Status 1 means fewer than asked. Example: with 3 ids, Next(2) fetches 2 and answers 0;
        // the next Next(2) fetches 1 and answers 1.
        return n == count ? 0 : 1;
    }

private:
    void destroy() { delete this; }
    std::vector<ZELGUID> m_ids;
    std::size_t m_next = 0;
};

// Does no searching itself. It carries the class id from CreateObjectQuery to EnumObjects, which
// reads it back through the internal id.
class QueryImpl final : public IzelQuery, private Counted {
public:
    explicit QueryImpl(const ZELGUID& classId) : m_class(classId) {}
    ZEL_COUNTED(QueryImpl)

    ZELSTATUS QueryInterface(const ZELGUID& iid, void** out) override {
        if (!out)
            return ZEL_E_POINTER;
        *out = nullptr;
        if (isIid(iid, IID_ZelInternal)) {
            *out = this;
            return ZEL_S_OK;
        }
        if (!isIid(iid, IID_IzelUnknown))
            return ZEL_E_NOINTERFACE;
        *out = static_cast<IzelQuery*>(this);
        addRef();
        return ZEL_S_OK;
    }
    const ZELGUID& classId() const { return m_class; }

private:
    void destroy() { delete this; }
    ZELGUID m_class;
};

void removeObserversOf(ClientCore* core, std::unique_lock<std::mutex>& lock);

// Holds g_m. Applies a client's pending work at once: the new state is written as the image
// first; only when that succeeded does it replace the old state and queue its batch.
ZELSTATUS commitClient(ClientCore& c) {
    if (!c.alive)
        return ZEL_E_FOREIGN;
    // An empty commit writes no image but still queues its batch, so observers hear a begin and an
    // end with nothing in between.
    const bool nothing = c.pending.empty() && c.removed.empty();
    // The work is done on copies. When the image cannot be written they are dropped, and both the
    // store and the client's pending work stay as they were, so Commit can be tried again.
    auto objects = g_store.objects;
    auto order = g_store.order;
    Batch batch;
    batch.committer = c.id;
    for (const ZELGUID& id : c.removedOrder) {
        // Another client may have committed the removal of this object first. Then there is
        // nothing to erase and the batch does not report it a second time.
        if (!objects.erase(id))
            continue;
        for (auto i = order.begin(); i != order.end(); ++i)
            if (*i == id) {
                order.erase(i);
                break;
            }
        batch.removed.push_back(id);
    }
    for (const ZELGUID& id : c.created) {
        objects[id] = c.pending.at(id).writes;
        order.push_back(id);
        batch.added.push_back(id);
    }
    // Goes through the old order, so changes are reported in creation order. Writes to an object
    // that has been removed meanwhile match nothing here and are dropped.
    for (const ZELGUID& id : g_store.order) {
        auto p = c.pending.find(id);
        if (p == c.pending.end() || p->second.created || !objects.count(id))
            continue;
        std::vector<std::uint32_t> props;
        for (const auto& w : p->second.writes) {
            // Merged property by property into the latest committed state. If two clients write
            // different properties of one object, both survive; if they write the same one, the
            // later commit wins.
            objects[id][w.first] = w.second;
            props.push_back(w.first);
        }
        if (!props.empty())
            batch.changed.emplace_back(id, props);
    }
    if (!nothing && !writeImage(zelimage::write(imageOf(objects, order))))
        return ZEL_E_STORE;
    g_store.objects.swap(objects);
    g_store.order.swap(order);
    // Must come after the image is written and the new state is in place, since the pending work
    // is the only other copy of these changes.
    c.discard();
    g_store.queue.push_back(batch);
    g_store.work.notify_all();
    return ZEL_S_OK;
}

class ClientImpl final : public IzelStorage,
                         public IzelSynchronizedConfiguration,
                         public IzelConfiguration3,
                         private Counted {
public:
    // Links the core back to this object so that GetStorage and the callbacks can hand out the
    // configuration interface.
    explicit ClientImpl(const CorePtr& core) : m_core(core) { core->com = this; }
    ZEL_COUNTED(ClientImpl)

    ZELSTATUS QueryInterface(const ZELGUID& iid, void** out) override {
        if (!out)
            return ZEL_E_POINTER;
        *out = nullptr;
        std::lock_guard<std::mutex> lock(g_m);
        if (g_ctl.refused.count(iid))
            return ZEL_E_NOINTERFACE;
        if (isIid(iid, IID_IzelUnknown) || isIid(iid, IID_IzelStorage))
            *out = static_cast<IzelStorage*>(this);
        else if (isIid(iid, IID_IzelSynchronizedConfiguration))
            *out = static_cast<IzelSynchronizedConfiguration*>(this);
        else if (isIid(iid, IID_IzelConfiguration3))
            *out = static_cast<IzelConfiguration3*>(this);
        else
            return ZEL_E_NOINTERFACE;
        addRef();
        return ZEL_S_OK;
    }

    ZELSTATUS CreateInstance(const ZELGUID& classId, std::uint32_t, IzelObject** object) override {
        if (!object)
            return ZEL_E_POINTER;
        *object = nullptr;
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelStorage::CreateInstance"))
            return s;
        if (!m_core->alive)
            return ZEL_E_FOREIGN;
        if (zelimage::isNullId(classId))
            return ZEL_E_INVALIDARG;
        ZELGUID id;
        do
            id = newGuid();
        while (m_core->pending.count(id));
        PendingObject& p = m_core->pending[id];
        p.created = true;
        Value cls;
        cls.kind = Kind::Guid;
        cls.guid = classId;
        // The class is stored as an ordinary property under ZEL_PROP_CLASSID, which is where
        // EnumObjects looks for it.
        p.writes[ZEL_PROP_CLASSID] = cls;
        m_core->created.push_back(id);
        *object = new ObjectImpl(m_core, id);
        return ZEL_S_OK;
    }
    ZELSTATUS RemoveObject(const ZELGUID& id, IzelUnknown** out) override {
        if (out)
            *out = nullptr;
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelStorage::RemoveObject"))
            return s;
        ClientCore& c = *m_core;
        if (!c.alive)
            return ZEL_E_FOREIGN;
        if (!visible(c, id))
            return ZEL_E_NOOBJECT;
        auto p = c.pending.find(id);
        if (p != c.pending.end() && p->second.created) {
            // An object that was never committed just disappears: no removal is recorded and
            // observers will not hear of it. It must leave created too, or commitClient would fail
            // to find its pending entry.
            c.pending.erase(p);
            for (auto i = c.created.begin(); i != c.created.end(); ++i)
                if (*i == id) {
                    c.created.erase(i);
                    break;
                }
            return ZEL_S_OK;
        }
        // Pending writes to an object about to be removed have no use any more.
        if (p != c.pending.end())
            c.pending.erase(p);
        c.removed.insert(id);
        c.removedOrder.push_back(id);
        return ZEL_S_OK;
    }
    ZELSTATUS GetObject(const ZELGUID& id, IzelObject** object) override {
        if (!object)
            return ZEL_E_POINTER;
        *object = nullptr;
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelStorage::GetObject"))
            return s;
        if (!m_core->alive)
            return ZEL_E_FOREIGN;
        if (!visible(*m_core, id))
            return ZEL_E_NOOBJECT;
        *object = new ObjectImpl(m_core, id);
        return ZEL_S_OK;
    }
    ZELSTATUS CreateObjectQuery(const ZELGUID& classId, std::uint32_t, std::uint32_t,
                                IzelQuery** query) override {
        if (!query)
            return ZEL_E_POINTER;
        *query = nullptr;
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelStorage::CreateObjectQuery"))
            return s;
        *query = new QueryImpl(classId);
        return ZEL_S_OK;
    }
    ZELSTATUS EnumObjects(IzelQuery* query, IzelEnumID** ids) override {
        if (!ids)
            return ZEL_E_POINTER;
        *ids = nullptr;
        void* p = nullptr;
        if (!query || query->QueryInterface(IID_ZelInternal, &p) != ZEL_S_OK)
            return ZEL_E_INVALIDARG;
        const ZELGUID cls = static_cast<QueryImpl*>(p)->classId();
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelStorage::EnumObjects"))
            return s;
        ClientCore& c = *m_core;
        if (!c.alive)
            return ZEL_E_FOREIGN;
        // Committed objects first, then this client's new ones in the order it made them; a commit
        // appends them to the store's order in the same way. visible() then leaves out what this
        // client has removed.
        std::vector<ZELGUID> all = g_store.order;
        all.insert(all.end(), c.created.begin(), c.created.end());
        std::vector<ZELGUID> found;
        for (const ZELGUID& id : all) {
            Value v;
            if (visible(c, id) && readProp(c, id, ZEL_PROP_CLASSID, Kind::Guid, v) == ZEL_S_OK &&
                v.guid == cls)
                found.push_back(id);
        }
        *ids = new EnumImpl(found);
        return ZEL_S_OK;
    }
    ZELSTATUS Commit(std::uint32_t, IzelUnknown** out) override {
        if (out)
            *out = nullptr;
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelStorage::Commit"))
            return s;
        return commitClient(*m_core);
    }
    ZELSTATUS AddObserver(std::uint32_t, const ZELGUID&, IzelStorageObserver3* observer) override {
        if (!observer)
            return ZEL_E_POINTER;
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelStorage::AddObserver"))
            return s;
        if (!m_core->alive)
            return ZEL_E_FOREIGN;
        // The entry's own reference, given back by RemoveObserver, by the end of the client or by
        // closing the store. It is taken under g_m, so an observer's AddRef must not call into the
        // store.
        observer->AddRef();
        g_store.observers.push_back(ObserverEntry{observer, m_core});
        return ZEL_S_OK;
    }
    ZELSTATUS RemoveObserver(IzelStorageObserver3* observer) override {
        std::unique_lock<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelStorage::RemoveObserver"))
            return s;
        for (auto i = g_store.observers.begin(); i != g_store.observers.end(); ++i) {
            // Both the observer and the client must match, so a client cannot remove a
            // registration made through another one.
            if (i->observer != observer || i->core != m_core)
                continue;
            // Erased before the wait, so the service thread, which looks the entry up again before
            // each call, cannot start a new callback for it.
            g_store.observers.erase(i);
            // A batch in flight to it ends first, unless it is this very call's thread.
            if (std::this_thread::get_id() != g_store.serviceId)
                g_store.idle.wait(lock, [&] { return g_store.current != observer; });
            // Release may run the observer's own cleanup, which must be free to call the store, so
            // the lock is dropped first.
            lock.unlock();
            observer->Release();
            return ZEL_S_OK;
        }
        return ZEL_E_INVALIDARG;
    }

    ZELSTATUS CanClientTransact(bool* granted) override {
        if (!granted)
            return ZEL_E_POINTER;
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelSynchronizedConfiguration::CanClientTransact"))
            return s;
        *granted = false;
        if (!m_core->alive)
            return ZEL_E_FOREIGN;
        // A refusal made by the controls looks like a lock held elsewhere: the status is success
        // and granted is false.
        if (g_ctl.lockRefusals > 0) {
            --g_ctl.lockRefusals;
            return ZEL_S_OK;
        }
        // The holder may ask again and is granted again. This is not counted, so one
        // ClientTransactionComplete frees the lock however often it was granted. The lock is
        // advisory: Commit does not check who holds it.
        if (g_store.lockHolder == nullptr || g_store.lockHolder == m_core.get()) {
            g_store.lockHolder = m_core.get();
            *granted = true;
        }
        return ZEL_S_OK;
    }
    ZELSTATUS ClientTransactionComplete() override {
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelSynchronizedConfiguration::ClientTransactionComplete"))
            return s;
        // A client that does not hold the lock changes nothing and still gets success.
        if (g_store.lockHolder == m_core.get())
            g_store.lockHolder = nullptr;
        return ZEL_S_OK;
    }

    // This is the same GUID that a commit passes to BeginNotifications3 and EndNotifications3, so
    // an observer can recognise batches of its own client.
    ZELSTATUS GetClientID(ZELGUID* id) override {
        if (!id)
            return ZEL_E_POINTER;
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = injected("IzelConfiguration3::GetClientID"))
            return s;
        *id = m_core->id;
        return ZEL_S_OK;
    }

private:
    // The last release ends the client: what it did not commit is discarded, its lock and its
    // observers go.
    void destroy() {
        std::unique_lock<std::mutex> lock(g_m);
        ClientCore* c = m_core.get();
        // If the store was closed earlier, closeStore has already done this part and taken the
        // client off the list.
        if (c->alive) {
            c->alive = false;
            c->discard();
            if (g_store.lockHolder == c)
                g_store.lockHolder = nullptr;
            for (auto i = g_store.clients.begin(); i != g_store.clients.end(); ++i)
                if (i->get() == c) {
                    g_store.clients.erase(i);
                    break;
                }
        }
        // Cleared before the lock is let go in removeObserversOf, so nothing picks up a pointer to
        // the object that is about to be deleted.
        c->com = nullptr;
        removeObserversOf(c, lock);
        lock.unlock();
        delete this;
    }
    CorePtr m_core;
};

ZELSTATUS ObjectImpl::GetStorage(IzelStorage** storage) {
    if (!storage)
        return ZEL_E_POINTER;
    *storage = nullptr;
    std::lock_guard<std::mutex> lock(g_m);
    if (ZELSTATUS s = injected("IzelObject::GetStorage"))
        return s;
    if (!m_core->alive || !m_core->com)
        return ZEL_E_FOREIGN;
    // AddRef on our own object touches just atomic counters, so it may be called with g_m held.
    m_core->com->AddRef();
    *storage = m_core->com;
    return ZEL_S_OK;
}

void removeObserversOf(ClientCore* core, std::unique_lock<std::mutex>& lock) {
    // Takes and returns with the lock held but lets it go while waiting and while releasing, so
    // callers must not rely on store state read before the call. An observer registered twice is
    // listed and released twice.
    std::vector<IzelStorageObserver3*> gone;
    for (auto i = g_store.observers.begin(); i != g_store.observers.end();) {
        if (i->core.get() == core) {
            gone.push_back(i->observer);
            i = g_store.observers.erase(i);
        } else {
            ++i;
        }
    }
    // An observer callback may itself drop the last reference to the client. On the service thread
    // the wait is skipped, as it would never end.
    if (std::this_thread::get_id() != g_store.serviceId)
        for (IzelStorageObserver3* o : gone)
            g_store.idle.wait(lock, [&] { return g_store.current != o; });
    lock.unlock();
    for (IzelStorageObserver3* o : gone)
        o->Release();
    lock.lock();
}

// Holds g_m. A new client of the open store.
IzelStorage* newClient(ZELGUID* clientId) {
    CorePtr core = std::make_shared<ClientCore>();
    core->id = newGuid();
    g_store.clients.push_back(core);
    if (clientId)
        *clientId = core->id;
    // The new object carries one reference, which passes to the caller.
    return new ClientImpl(core);
}

// ---- the service thread ----------------------------------------------------------------------

// Calls one observer with one batch, without g_m. Exceptions never reach the service thread.
void deliver(IzelStorageObserver3* o, const CorePtr& core, const Batch& b) {
    auto call = [](auto&& f) {
        try {
            f();
        } catch (...) {
        }
    };
    // Looked up afresh for each callback, because the client may end or the store may close in
    // between; the observer then gets null. The pointer is lent without a reference.
    auto storage = [&]() -> IzelStorage* {
        std::lock_guard<std::mutex> lock(g_m);
        return core->alive ? static_cast<IzelStorage*>(core->com) : nullptr;
    };
    auto object = [&](const ZELGUID& id) { return new ObjectImpl(core, id); };
    // The object belongs to the observer's own client, so reads through it include that client's
    // pending writes. Its one reference is dropped after the callback, so an observer that wants
    // to keep it must call AddRef.
    auto withObject = [&](const ZELGUID& id, auto&& f) {
        ObjectImpl* obj = object(id);
        call([&] { f(static_cast<IzelObject*>(obj)); });
        obj->Release();
    };
    if (b.scripted) {
        for (const zeltest::Step& s : b.steps) {
            // A copy, because the callback takes a pointer to non-const ids and the batch is
            // const.
            std::vector<std::uint32_t> props = s.props;
            switch (s.what) {
            case zeltest::Step::Begin:
                call([&] { o->BeginNotifications(0); });
                break;
            case zeltest::Step::End:
                call([&] { o->EndNotifications(0); });
                break;
            case zeltest::Step::Begin3:
                call([&] { o->BeginNotifications3(s.id); });
                break;
            case zeltest::Step::End3:
                call([&] { o->EndNotifications3(s.id); });
                break;
            case zeltest::Step::Added:
                withObject(s.id, [&](IzelObject* x) { o->NotifyObjectAdded(storage(), x); });
                break;
            case zeltest::Step::Committed:
                withObject(s.id, [&](IzelObject* x) {
                    o->NotifyObjectCommitted(storage(), x, static_cast<std::uint32_t>(props.size()),
                                             props.empty() ? nullptr : props.data());
                });
                break;
            case zeltest::Step::Removing:
                withObject(s.id, [&](IzelObject* x) { o->NotifyObjectRemoving(storage(), x); });
                break;
            case zeltest::Step::Removed:
                call([&] { o->NotifyObjectRemoved(storage(), s.id, nullptr); });
                break;
            }
        }
        return;
    }
    // A commit is reported as begin, removals, additions, changes, end. It was applied before the
    // batch was queued, so objects show the state at the time of the callback, which may include
    // later commits.
    call([&] { o->BeginNotifications3(b.committer); });
    for (const ZELGUID& id : b.removed) {
        // The object has already left the committed state at this point: GetID still works, but
        // reading a property answers ZEL_E_NOOBJECT.
        withObject(id, [&](IzelObject* x) { o->NotifyObjectRemoving(storage(), x); });
        call([&] { o->NotifyObjectRemoved(storage(), id, nullptr); });
    }
    for (const ZELGUID& id : b.added)
        withObject(id, [&](IzelObject* x) { o->NotifyObjectAdded(storage(), x); });
    for (const auto& c : b.changed) {
        std::vector<std::uint32_t> props = c.second;
        withObject(c.first, [&](IzelObject* x) {
            o->NotifyObjectCommitted(storage(), x, static_cast<std::uint32_t>(props.size()), props.data());
        });
    }
    call([&] { o->EndNotifications3(b.committer); });
}

void serviceLoop() {
    std::unique_lock<std::mutex> lock(g_m);
    g_store.serviceId = std::this_thread::get_id();
    for (;;) {
        g_store.work.wait(lock, [] { return g_store.stopping || !g_store.queue.empty(); });
        // An empty queue after the wait means stopping is set. Checking the queue and not the flag
        // is what drains the remaining batches first.
        if (g_store.queue.empty())
            break;
        // A copy, while the original stays at the front until the end, so waitDelivered does not
        // see an empty queue too early.
        Batch batch = g_store.queue.front();
        g_store.busy = true;
        // Each observer registered when the batch starts hears it, unless it leaves first.
        std::vector<ObserverEntry> targets = g_store.observers;
        for (const ObserverEntry& t : targets) {
            // The copied entries hold no reference of their own. Finding the entry still in the
            // list shows that its reference still stands, so the observer can be called.
            bool still = false;
            for (const ObserverEntry& e : g_store.observers)
                still = still || (e.observer == t.observer && e.core == t.core);
            if (!still)
                continue;
            // Set under the same hold of g_m as the check above. A thread removing this observer
            // has therefore either erased the entry already or will see current and wait.
            g_store.current = t.observer;
            lock.unlock();
            deliver(t.observer, t.core, batch);
            lock.lock();
            g_store.current = nullptr;
            g_store.idle.notify_all();
        }
        g_store.queue.pop_front();
        g_store.busy = false;
        g_store.idle.notify_all();
    }
    // Thread ids can be used again after a thread ends, so an old value could make another thread
    // look like the service thread.
    g_store.serviceId = std::thread::id();
}

// ---- the test controls -----------------------------------------------------------------------

class ControlsImpl final : public zeltest::Controls {
public:
    std::string storePath() override { return imagePath(); }
    // The leading :: is needed in this class because its members share the names of the functions
    // they call; without it the member would call itself.
    std::string seedPath() override { return ::seedPath(); }
    bool storeOpen() override {
        std::lock_guard<std::mutex> lock(g_m);
        return g_store.open;
    }
    ZELSTATUS openStore() override {
        std::lock_guard<std::mutex> lock(g_m);
        return ::openStore();
    }
    void closeStore() override {
        {
            std::lock_guard<std::mutex> lock(g_m);
            // While an initialize is outstanding the store stays open, so a test cannot close it
            // under the product.
            if (g_store.inits > 0)
                return;
        }
        ::closeStore();
    }
    ZELSTATUS makeObject(const ZELGUID& id, const ZELGUID& classId) override {
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = ::openStore())
            return s;
        if (zelimage::isNullId(id) || g_store.objects.count(id))
            return ZEL_E_INVALIDARG;
        Value cls;
        cls.kind = Kind::Guid;
        cls.guid = classId;
        // Goes straight into the committed state, where open clients see it at once and observers
        // hear nothing.
        g_store.objects[id][ZEL_PROP_CLASSID] = cls;
        g_store.order.push_back(id);
        if (!writeImage(zelimage::write(imageOf(g_store.objects, g_store.order)))) {
            // The image could not be written, so the new object is taken out again and memory
            // matches the file.
            g_store.objects.erase(id);
            g_store.order.pop_back();
            return ZEL_E_STORE;
        }
        return ZEL_S_OK;
    }
    ZELSTATUS setProperty(const ZELGUID& id, std::uint32_t prop, const Value& value) override {
        std::lock_guard<std::mutex> lock(g_m);
        if (ZELSTATUS s = ::openStore())
            return s;
        auto o = g_store.objects.find(id);
        if (o == g_store.objects.end())
            return ZEL_E_NOOBJECT;
        o->second[prop] = value;
        return writeImage(zelimage::write(imageOf(g_store.objects, g_store.order))) ? ZEL_S_OK : ZEL_E_STORE;
    }
    bool property(const ZELGUID& id, std::uint32_t prop, Value* value) override {
        std::lock_guard<std::mutex> lock(g_m);
        if (::openStore() != ZEL_S_OK)
            return false;
        auto o = g_store.objects.find(id);
        if (o == g_store.objects.end())
            return false;
        auto p = o->second.find(prop);
        if (p == o->second.end())
            return false;
        if (value)
            *value = p->second;
        return true;
    }
    bool objectExists(const ZELGUID& id) override {
        std::lock_guard<std::mutex> lock(g_m);
        return ::openStore() == ZEL_S_OK && g_store.objects.count(id) != 0;
    }
    std::vector<ZELGUID> objects() override {
        std::lock_guard<std::mutex> lock(g_m);
        if (::openStore() != ZEL_S_OK)
            return {};
        return g_store.order;
    }
    IzelStorage* newClient(ZELGUID* clientId) override {
        std::lock_guard<std::mutex> lock(g_m);
        if (::openStore() != ZEL_S_OK)
            return nullptr;
        return ::newClient(clientId);
    }
    void deliverBatch(const std::vector<zeltest::Step>& steps) override {
        std::lock_guard<std::mutex> lock(g_m);
        if (::openStore() != ZEL_S_OK)
            return;
        Batch b;
        b.scripted = true;
        b.steps = steps;
        // Steps are queued as they are, with no check that the ids exist, which allows a test to
        // send sequences that a real commit would not produce.
        g_store.queue.push_back(b);
        g_store.work.notify_all();
    }
    bool waitDelivered(std::uint32_t milliseconds) override {
        std::unique_lock<std::mutex> lock(g_m);
        // g_m is released during the wait, so the service thread can work. Called from an observer
        // callback it can only time out, since busy stays set until that batch ends.
        return g_store.idle.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                     [] { return g_store.queue.empty() && !g_store.busy; });
    }
    void failCall(const char* method, std::uint32_t count, ZELSTATUS status, std::uint32_t skip) override {
        std::lock_guard<std::mutex> lock(g_m);
        // A count of 0 cancels what was set for the method. Otherwise the new setting replaces the
        // old one and does not add to it.
        if (count == 0) {
            g_ctl.faults.erase(method);
            return;
        }
        Fault f;
        f.skip = skip;
        f.count = count;
        f.status = status;
        g_ctl.faults[method] = f;
    }
    void configurationAnswer(zeltest::Answer answer, ZELSTATUS status) override {
        std::lock_guard<std::mutex> lock(g_m);
        g_ctl.answer = answer;
        g_ctl.answerStatus = status;
    }
    zeltest::Request lastRequest() override {
        std::lock_guard<std::mutex> lock(g_m);
        return g_ctl.request;
    }
    void refuseInterface(const ZELGUID& iid, bool refuse) override {
        std::lock_guard<std::mutex> lock(g_m);
        if (refuse)
            g_ctl.refused.insert(iid);
        else
            g_ctl.refused.erase(iid);
    }
    void refuseLock(std::uint32_t times) override {
        std::lock_guard<std::mutex> lock(g_m);
        g_ctl.lockRefusals = times;
    }
    void fillOverCapacity(bool on) override {
        std::lock_guard<std::mutex> lock(g_m);
        g_ctl.fillOver = on;
    }
    void blobMissing(bool on) override {
        std::lock_guard<std::mutex> lock(g_m);
        g_ctl.blobMissing = on;
    }
    void cutPoint(zeltest::Cut cut) override {
        std::lock_guard<std::mutex> lock(g_m);
        g_ctl.cut = cut;
    }
    std::uint32_t liveReferences() override { return g_liveRefs.load(); }
    std::uint32_t unfreedTexts() override { return zelutilsLiveTexts(); }
    std::int32_t initCount() override {
        std::lock_guard<std::mutex> lock(g_m);
        return g_store.inits;
    }
    std::uint32_t storeOpens() override {
        std::lock_guard<std::mutex> lock(g_m);
        return g_store.opens;
    }
    void reset() override {
        {
            std::lock_guard<std::mutex> lock(g_m);
            // The scope ends before ::closeStore, which takes g_m itself. The counts of live
            // references and of store openings are not part of this and run on across a reset.
            g_ctl = ControlState();
            g_store.inits = 0;
        }
        ::closeStore();
    }
};

ControlsImpl g_controls;

// A store still open when the module goes (unloaded, or the process ends) stops its service
// thread first.
struct CloseAtUnload {
    // Declared after g_store, so it is destroyed before it. A std::thread that is destroyed while
    // still joinable ends the program, so the thread has to be joined first.
    ~CloseAtUnload() { closeStore(); }
} g_closeAtUnload;

} // namespace

extern "C" zeltest::Controls* zelTestControls() {
    // The object is static: the caller does not free it, and the pointer holds as long as the
    // module is loaded.
    return &g_controls;
}

// ---- entry points ----------------------------------------------------------------------------

extern "C" ZELSTATUS zelInitialize(std::uint32_t) {
    std::lock_guard<std::mutex> lock(g_m);
    // Only counts. The store is opened later, by the first zelGetConfigurationEx or by a control
    // that needs it.
    ++g_store.inits;
    return ZEL_S_OK;
}

extern "C" ZELSTATUS zelFinalize() {
    {
        std::lock_guard<std::mutex> lock(g_m);
        if (g_store.inits <= 0)
            return ZEL_E_FAIL;
        // Example: after two zelInitialize calls the first zelFinalize leaves 1 and closes
        // nothing, and the second reaches 0 and closes the store. The block ends before closeStore
        // because that takes g_m itself.
        if (--g_store.inits > 0)
            return ZEL_S_OK;
    }
    closeStore();
    return ZEL_S_OK;
}

extern "C" ZELSTATUS zelGetConfiguration(const void*, IzelStorage** storage) {
    if (storage)
        *storage = nullptr;
    return ZEL_E_NOTIMPL;
}

extern "C" ZELSTATUS zelGetConfigurationEx(const void* request, IzelStorage** storage) {
    if (!storage)
        return ZEL_E_POINTER;
    *storage = nullptr;
    if (!request)
        return ZEL_E_POINTER;
    // The record is read by its fields, and only once its size says it is the whole record.
    const ZELCONFIGREQUEST& r = *static_cast<const ZELCONFIGREQUEST*>(request);
    // sizeof follows the width of a pointer: 60 bytes with 4-byte pointers and 72 with 8-byte
    // ones, so caller and module must be built for the same width.
    if (r.size != sizeof(ZELCONFIGREQUEST))
        return ZEL_E_INVALIDARG;
    std::lock_guard<std::mutex> lock(g_m);
    // Recorded before the answer is chosen, so a test can inspect the request even when the call
    // is then made to fail.
    zeltest::Request& seen = g_ctl.request;
    seen.seen = true;
    seen.flags = r.flags;
    seen.name = (r.flags & 1u) != 0 && r.name != nullptr ? std::u16string(r.name) : std::u16string();
    seen.value = r.value;
    seen.group = r.group != nullptr ? std::u16string(r.group) : std::u16string();
    seen.reservedZero = true;
    for (std::uint8_t b : r.reserved1)
        seen.reservedZero = seen.reservedZero && b == 0;
    for (std::uint8_t b : r.reserved2)
        seen.reservedZero = seen.reservedZero && b == 0;
    if (g_ctl.answer == zeltest::Answer::Status)
        return g_ctl.answerStatus;
    // Success with *storage left null, so a caller must test the pointer as well as the status.
    if (g_ctl.answer == zeltest::Answer::NoInterface)
        return ZEL_S_OK;
    if (ZELSTATUS s = openStore())
        return s;
    *storage = newClient(nullptr);
    return ZEL_S_OK;
}
