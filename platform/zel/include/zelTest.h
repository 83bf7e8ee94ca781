// Controls of the storage service stand-in for tests only. Product code never calls these.
//
// The controls act on the one store that the loaded zel.out holds: controls() loads
// zelutils.out and zel.out from the system directory (once, kept for the process) and finds the
// controls there, so the store they steer is the one the product reaches through its own loads.
#pragma once

#include "zel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zeltest {

enum class Kind : std::uint32_t { I32, U32, F64, Guid, Text, Texts, Blob, Ref, Refs };

// One property value of a given kind; only the members of that kind are used.
struct Value {
    Kind kind = Kind::U32;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    double f64 = 0;
    ZELGUID guid{};
    std::u16string text;
    std::vector<std::u16string> texts;
    std::vector<std::uint8_t> bytes;
    bool hasRef = false;
    ZELGUID ref{};
    std::vector<ZELGUID> refs;
};

// One callback of a scripted batch, delivered to every observer as the store would.
struct Step {
    enum What { Begin, End, Added, Committed, Removing, Removed, Begin3, End3 } what;
    ZELGUID id{}; // the object, or the transaction for Begin3 and End3
    std::vector<std::uint32_t> props;
};

// Where a commit's writer stops the process with _exit(77).
enum class Cut { None, InsideImage, BeforeRename, AfterRename };

// What zelGetConfigurationEx answers.
enum class Answer { Normal, Status, NoInterface };

// The last request record zelGetConfigurationEx accepted.
struct Request {
    bool seen = false;
    std::uint32_t flags = 0;
    std::u16string name;
    std::uint32_t value = 0;
    std::u16string group;
    bool reservedZero = false;
};

class Controls {
public:
    // The host paths of the committed image and of its seed.
    virtual std::string storePath() = 0;
    virtual std::string seedPath() = 0;
    virtual bool storeOpen() = 0;
    // Opens the store for the controls when nothing has; closes it when only the controls
    // hold it. Open answers ZEL_E_STORE when the image is refused.
    virtual ZELSTATUS openStore() = 0;
    virtual void closeStore() = 0;

    // Committed objects, made and read directly (written to the image, no batch).
    virtual ZELSTATUS makeObject(const ZELGUID& id, const ZELGUID& classId) = 0;
    virtual ZELSTATUS setProperty(const ZELGUID& id, std::uint32_t prop, const Value& value) = 0;
    virtual bool property(const ZELGUID& id, std::uint32_t prop, Value* value) = 0;
    virtual bool objectExists(const ZELGUID& id) = 0;
    virtual std::vector<ZELGUID> objects() = 0; // in creation order

    // Another client of the open store; its GUID in *clientId.
    virtual IzelStorage* newClient(ZELGUID* clientId) = 0;

    // A scripted batch, queued behind the commits already queued.
    virtual void deliverBatch(const std::vector<Step>& steps) = 0;
    // Waits until every queued batch is delivered; false when the wait ran out.
    virtual bool waitDelivered(std::uint32_t milliseconds) = 0;

    // The next count calls of the method (its text, for example "IzelObject::GetU32") answer
    // status, after skip calls that still succeed.
    virtual void failCall(const char* method, std::uint32_t count, ZELSTATUS status, std::uint32_t skip) = 0;
    virtual void configurationAnswer(Answer answer, ZELSTATUS status) = 0;
    virtual Request lastRequest() = 0;
    // QueryInterface for that id (synchronized, configuration-3 or fast) answers no interface.
    virtual void refuseInterface(const ZELGUID& iid, bool refuse) = 0;
    // CanClientTransact answers false the next times calls.
    virtual void refuseLock(std::uint32_t times) = 0;
    // A fill pass of an array read reports one more than its capacity (filling only capacity).
    virtual void fillOverCapacity(bool on) = 0;
    // GetBlob succeeds without handing out a blob.
    virtual void blobMissing(bool on) = 0;
    virtual void cutPoint(Cut cut) = 0;

    virtual std::uint32_t liveReferences() = 0; // interfaces handed out and not yet released
    virtual std::uint32_t unfreedTexts() = 0;   // texts handed out and not yet freed
    virtual std::int32_t initCount() = 0;       // zelInitialize calls not matched by zelFinalize
    virtual std::uint32_t storeOpens() = 0;     // times the store was opened

    // Every control back to normal; the store closed; the image and seed left as they are.
    virtual void reset() = 0;

protected:
    ~Controls() = default;
};

Controls& controls();

// Helpers for building values and GUIDs in tests.
ZELGUID guid(std::uint32_t data1);
Value u32(std::uint32_t v);
Value text(const std::u16string& v);

} // namespace zeltest
