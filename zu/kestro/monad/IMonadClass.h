// One monad class as a library hands it to the host: the description of its attribute sets, their
// checks, its class record, and the factory of its monads.
//
// Declaration order is the order of the virtual table slots, which monad libraries built apart
// rely on. A class object is ended by its release(), never deleted by the host: the destructor
// is not public.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/monad/AttributeError.h"
#include "zu/kestro/monad/ClassInfo.h"
#include "zu/kestro/monad/IAttributeBrowser.h"

#include <cstdint>

class VarData;

namespace zu {
namespace vor {
class Interface;
} // namespace vor

namespace kestro {

class IOfflineItemBrowser;

namespace monad {

class IMonad;
class IMonadRx;
// The receiver of a class's configuration dialog; no class here has one.
class ICustomDialogRx;

class IMonadClass : public IAttributeBrowser {
public:
    // Further interfaces of a class; the system defines none.
    using InterfaceID = std::uint32_t;

    // True when attributes is a valid attribute set for a monad of the class; false with error
    // filled otherwise.
    virtual bool validateAttributes(const VarData& attributes, AttributeError& error) = 0;
    // The description of the class-level attribute set (the class's own configuration value), or
    // null. Not the caller's.
    virtual IAttributeBrowser* getClassAttributeBrowser() = 0;
    // validateAttributes for a class-level attribute set.
    virtual bool validateClassAttributes(const VarData& attributes, AttributeError& error) = 0;
    // A new monad for a class-level node, or null; the caller ends it with its release().
    virtual IMonad* newClassMonad(IMonadRx* host, const VarData& attributes, const VarData& state) = 0;
    virtual int invokeCustomDialog(ICustomDialogRx* receiver, VarData& value, unsigned int flags, int x,
                                   int y) = 0;
    // A new monad from its attribute set and its saved state (null when nothing was saved); the
    // caller ends it with its release().
    virtual IMonad* newMonad(IMonadRx* host, const VarData& attributes, const VarData& state) = 0;
    virtual ClassInfo getClassInfo() = 0;
    // A browser of the items a monad with these attributes would have, made without a monad; the
    // caller ends it with its release().
    virtual IOfflineItemBrowser* getOfflineBrowser(const VarData& attributes) = 0;
    virtual zu::vor::Interface* getInterface(InterfaceID id) = 0;
    virtual void release() = 0;

protected:
    virtual ~IMonadClass() = default;
};

} // namespace monad
} // namespace kestro
} // namespace zu
