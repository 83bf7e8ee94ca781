// One entry of a browse result: what a client, a connection or the engine learns about one node
// of the configuration tree or one item inside a monad without touching it. The same entry tells
// how a data item may be connected: a connection record is made from it.
//
// Monads from separately built libraries fill and read this record, so its fields, their order
// and their widths are an interface with those libraries and must stay as they are.
//
// Copies share the reference-counted contents of the two VarData fields.
#pragma once

#include "wendo/qystatic/VarData.h"
#include "zu/kestro/sig/StreamDataType.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/WChar.h"
#include "zu/vor/WendoURL.h"

#include <cstdint>

namespace zu {
namespace kestro {

class BrowseItem {
public:
    // access bits.
    static constexpr std::uint32_t k_AccessSink = 1;   // the entry accepts values
    static constexpr std::uint32_t k_AccessSource = 2; // the entry delivers values
    static constexpr std::uint32_t k_AccessTimed = 4;  // its values carry time stamps

    // options bits: wishes for the wiring of a connection to the entry.
    static constexpr std::uint32_t k_OptionSinkDelta = 2;           // change filter at its sink side
    static constexpr std::uint32_t k_OptionSourceDelta = 4;         // change filter at its source side
    static constexpr std::uint32_t k_OptionPassedOn = 8;            // passed on unread
    static constexpr std::uint32_t k_OptionSinkCycleWatcher = 16;   // loop guard at its sink side
    static constexpr std::uint32_t k_OptionSourceCycleWatcher = 32; // loop guard at its source side

    // kind values.
    static constexpr std::uint32_t k_KindNode = 0;     // root, computer, remote node, default bodies
    static constexpr std::uint32_t k_KindDataItem = 1; // an entry that carries values
    static constexpr std::uint32_t k_KindFolder = 2;
    static constexpr std::uint32_t k_KindProcess = 6;

    // The default entry, from which every producer starts.
    BrowseItem() = default;
    BrowseItem(const BrowseItem& other) = default;
    BrowseItem& operator=(const BrowseItem& other) = default;
    virtual ~BrowseItem() = default;

    zu::vor::WideString name; // the node's name; empty in the entry a monad gives for itself
    zu::vor::WendoURL url;    // an item's path relative to its monad; else the empty path
    std::uint32_t access = 0;
    StreamDataType dataType = k_StreamNone;
    VarData prototype; // a value of the exact type the entry carries; null when only dataType is known
    std::uint32_t options = 0;
    bool expandable = false; // the entry can be browsed into
    bool branch = false;     // the entry is a branch of the tree
    std::uint32_t kind = k_KindNode;
    zu::vor::WChar separator = u'.'; // written before the entry's name in a path: '\' or '.'
    zu::vor::WideString description;
    VarData auxValue; // null in every entry this system makes; carried along by copies
};

// The widths other libraries rely on.
static_assert(sizeof(bool) == 1, "BrowseItem's flags are one byte each");
static_assert(sizeof(StreamDataType) == 4, "BrowseItem's dataType is 32 bits");
static_assert(sizeof(zu::vor::WChar) == 2, "BrowseItem's separator is 16 bits");

} // namespace kestro
} // namespace zu
