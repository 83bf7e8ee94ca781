// A receiver of the client side that takes only the data change the runtime calls
// (OnDataChangeEx2); the other operations answer 0 and QueryInterface knows no interface.
#pragma once

#include "WendoRuntime.h"

namespace wendo {

class DataChangeReceiver : public IWendoRealTimeReceiver3 {
public:
    std::int32_t QueryInterface(const IID&, void** out) override {
        *out = nullptr;
        return k_NoInterface;
    }
    std::int32_t OnDataChange(std::intptr_t, std::uint32_t, const VarData&, std::uint32_t,
                              const FILETIME&) override {
        return k_OK;
    }
    std::int32_t OnAttributeChange(std::intptr_t, const ITEMDETAILS&) override { return k_OK; }
    std::int32_t OnStatusChange(std::intptr_t, std::uint32_t) override { return k_OK; }
    std::int32_t OnInSync(std::uint32_t) override { return k_OK; }
    std::int32_t OnDataChangeEx(std::intptr_t, std::uint32_t, const VarData&, std::uint64_t,
                                const FILETIME&) override {
        return k_OK;
    }
};

} // namespace wendo
