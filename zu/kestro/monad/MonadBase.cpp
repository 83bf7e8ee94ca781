/*
 * Gives each host call except release() a fixed answer that reads no argument and keeps no state,
 * so a derived monad can override one operation without regard to the others.
 */
#include "zu/kestro/monad/MonadBase.h"

namespace zu {
namespace kestro {
namespace monad {

std::uint32_t MonadBase::browseFolder(const zu::vor::WendoURL&, zu::vor::Vector<BrowseItem>&) {
    return k_BrowseSuccess;
}

std::uint32_t MonadBase::getItem(const zu::vor::WendoURL&, BrowseItem&) {
    return k_BrowseSuccess;
}

IDataItem* MonadBase::getDataItem(const BrowseItem&) {
    return nullptr;
}

bool MonadBase::getState(VarData&) {
    return false;
}

bool MonadBase::getChangedState(VarData&) {
    return false;
}

// An override that returns true must already have applied the new attributes itself.
bool MonadBase::attemptLiveEdit(const VarData&) {
    return false;
}

zu::vor::Interface* MonadBase::getInterface(InterfaceID) {
    return nullptr;
}

} // namespace monad
} // namespace kestro
} // namespace zu
