// The base of a library's monads: a monad without items, state or live edits. A monad derives
// from it, overrides what it has, and gives release().
#pragma once

#include "zu/kestro/monad/IMonad.h"

namespace zu {
namespace kestro {
namespace monad {

class MonadBase : public IMonad {
public:
    // k_BrowseSuccess, items and item unchanged.
    std::uint32_t browseFolder(const zu::vor::WendoURL& url, zu::vor::Vector<BrowseItem>& items) override;
    std::uint32_t getItem(const zu::vor::WendoURL& url, BrowseItem& item) override;
    // Null.
    IDataItem* getDataItem(const BrowseItem& item) override;
    // False, state unchanged.
    bool getState(VarData& state) override;
    bool getChangedState(VarData& state) override;
    // False.
    bool attemptLiveEdit(const VarData& attributes) override;
    // Null.
    zu::vor::Interface* getInterface(InterfaceID id) override;

protected:
    ~MonadBase() override = default;
};

} // namespace monad
} // namespace kestro
} // namespace zu
