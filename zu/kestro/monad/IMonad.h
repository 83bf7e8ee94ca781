// A monad as the host sees it: the body of one node of the configuration tree, made by its class.
// Its items are browsed through IItemBrowser (the empty URL names the monad itself; 2 is success
// and any other answer is passed on by the host as its own).
//
// Declaration order is the order of the virtual table slots (the destructor and the two browse
// operations of IItemBrowser first), which monad libraries built apart rely on. A monad is ended
// by its release(), never deleted by the host.
//
// Threads: the message thread only.
#pragma once

#include "zu/kestro/IItemBrowser.h"

#include <cstdint>

class VarData;

namespace zu {
namespace vor {
class Interface;
} // namespace vor

namespace kestro {

class IDataItem;

namespace monad {

class IMonad : public IItemBrowser {
public:
    // Further interfaces of a monad; the system defines none.
    using InterfaceID = std::uint32_t;

    // The connectable data item of a browsed item, or null; the caller ends it with its release().
    virtual IDataItem* getDataItem(const BrowseItem& item) = 0;
    // True with state filled when the monad has a state to keep.
    virtual bool getState(VarData& state) = 0;
    // True with state filled when the monad has a state to save now.
    virtual bool getChangedState(VarData& state) = 0;
    // True when the monad took the new attribute set over in place; false: the host makes a new
    // monad from it.
    virtual bool attemptLiveEdit(const VarData& attributes) = 0;
    virtual zu::vor::Interface* getInterface(InterfaceID id) = 0;
    virtual void release() = 0;

protected:
    ~IMonad() override = default;
};

} // namespace monad
} // namespace kestro
} // namespace zu
