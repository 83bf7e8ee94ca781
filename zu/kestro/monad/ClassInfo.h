// What a monad class tells about itself (IMonadClass::getClassInfo). The storage plug-in writes
// name, textList and number into the store's Class object; the host reads systemInstance and
// systemInstanceName when it loads the system process. The other fields are carried along and
// read by nobody here.
//
// A record crosses from monad libraries built apart: its fields and their order stay as they are.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace monad {

struct ClassInfo {
    zu::vor::WideString name;
    zu::vor::Vector<zu::vor::WideString> textList;
    zu::vor::Vector<std::uint32_t> codeList1;
    zu::vor::Vector<std::uint32_t> codeList2;
    zu::vor::Vector<std::uint32_t> codeList3;
    bool flag1 = false;
    std::uint32_t number = 0;
    bool flag2 = false;
    // True: the host makes one monad of the class in the process "System".
    bool systemInstance = false;
    // The name of that monad; empty: the name under which the class is registered.
    zu::vor::WideString systemInstanceName;
    VarData value;
};

} // namespace monad
} // namespace kestro
} // namespace zu
