// The base of an item's sink face. It adds nothing to ISink: each item supplies getWritable and
// onTimeGroupChange itself. It exists so that items name their two faces alike.
#pragma once

#include "zu/kestro/sig/IDataItem.h"

namespace zu {
namespace kestro {

class SinkBase : public ISink {
protected:
    ~SinkBase() override;
};

} // namespace kestro
} // namespace zu
