// The engine's connection to the configuration storage service: the libraries stay initialised
// while it exists, and it holds the storage and its cross-client transaction lock.
//
// The store is shared with other clients, so the engine object is created only when the store
// holds none: a lookup that fails for any other reason is passed on, never answered with a
// second engine object.
//
// Threads: commit, getObject, findKestro and getKestro run on the engine's message thread;
// isOwnClient on the storage service's notification thread, which alone writes the client GUID
// (once) and reads it.
#pragma once

#include "zel.h"
#include "zu/kestro/config/zel/ZELAccess.h"
#include "zu/kestro/config/zel/ZelPtr.h"
#include "zu/vor/Guid.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

class Object;
class Kestro;

class Configuration {
public:
    // ZELKstCfgInterfaceNotFound or ZELException when the library gives no interfaces; the
    // libraries are finalised again then.
    Configuration();
    ~Configuration() = default;
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    // Whether a batch with this GUID is one of the engine's own commits.
    bool isOwnClient(const vor::Guid& client);
    void commit();
    // NotFound2 ("Storage Key") for the null Guid.
    Object getObject(const vor::Guid& id);
    // The first engine object the store lists; ZELKestroObjNotFound when it holds none.
    Kestro findKestro();
    // findKestro; only when the store holds no engine object, a new one with its active project
    // "Default", committed.
    Kestro getKestro();

    IzelStorage* getStorage() const noexcept { return m_storage.get(); }
    IzelSynchronizedConfiguration* getSynchronized() const noexcept { return m_synchronized.get(); }

    static constexpr std::uint32_t k_NoKestroLine = 91;
    static constexpr std::uint32_t k_FindKestroLine = 95;
    static constexpr std::uint32_t k_NullKeyLine = 130;
    static constexpr std::uint32_t k_CommitLine = 153;
    static constexpr std::uint32_t k_NoConfiguration3Line = 194;

private:
    // Destroyed last: the interfaces are released before the libraries are finalised.
    ZELAccess m_access;
    ZelPtr<IzelStorage> m_storage;
    ZelPtr<IzelSynchronizedConfiguration> m_synchronized;
    vor::Guid m_client;
    bool m_clientKnown = false;
};

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
