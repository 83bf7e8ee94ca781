// Names what the adapter factories make, for tests that check the class and record of an adapter
// or fan node: "DeltaW<double> 1>1/3" is a change filter of doubles with input type 1, output
// type 1 and flags 3. Classes are found by checked casts; a converter shows as its record only.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/ConnectionInfo.h"
#include "zu/kestro/sig/CycleWatcher.h"
#include "zu/kestro/sig/Delta.h"
#include "zu/kestro/sig/IDataItem.h"
#include "zu/kestro/sig/Merger.h"
#include "zu/kestro/sig/Splitter.h"
#include "zu/vor/StringBase.h"

#include <cstdio>
#include <string>

namespace testsupport {

template <template <typename> class Kind>
std::string KindOf(zu::kestro::IDataItem* item, const char* name) {
    const char* type = nullptr;
    if (dynamic_cast<Kind<VarData>*>(item) != nullptr) {
        type = "VarData";
    } else if (dynamic_cast<Kind<double>*>(item) != nullptr) {
        type = "double";
    } else if (dynamic_cast<Kind<bool>*>(item) != nullptr) {
        type = "bool";
    } else if (dynamic_cast<Kind<zu::vor::NarrowString>*>(item) != nullptr) {
        type = "string";
    } else {
        return std::string();
    }
    return std::string(name) + "<" + type + "> ";
}

// "in>out/flags" of a record.
inline std::string RecordText(const zu::kestro::sig::ConnectionInfo& record) {
    char text[48];
    std::snprintf(text, sizeof text, "%u>%u/%u", static_cast<unsigned>(record.streamInfo.inputType),
                  static_cast<unsigned>(record.streamInfo.outputType),
                  static_cast<unsigned>(record.streamInfo.flags));
    return text;
}

// The class (when it is a filter, guard, merger or splitter) and the record of item.
inline std::string AdapterKind(zu::kestro::IDataItem* item) {
    using namespace zu::kestro::sig;
    std::string text;
    for (const std::string& kind :
         {KindOf<DeltaW>(item, "DeltaW"), KindOf<DeltaTW>(item, "DeltaTW"),
          KindOf<CycleWatcherW>(item, "CycleWatcherW"), KindOf<CycleWatcherTW>(item, "CycleWatcherTW"),
          KindOf<MergerW>(item, "MergerW"), KindOf<MergerTW>(item, "MergerTW"),
          KindOf<SplitterW>(item, "SplitterW"), KindOf<SplitterTW>(item, "SplitterTW")}) {
        text += kind;
    }
    const auto* const record = dynamic_cast<ConnectionInfo*>(item);
    return text + (record != nullptr ? RecordText(*record) : std::string("no record"));
}

} // namespace testsupport
