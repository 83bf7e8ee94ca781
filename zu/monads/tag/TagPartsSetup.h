// Builds the parts of a tag that its attributes configure: the scaler and the two deadbands. The
// tag calls these at construction and at every live edit, and replaces its parts by the answer.
//
// Each attribute is read for the set's version through the attribute dictionary
// (TagAttributeDictionary.h). An attribute that is absent takes its default (ScalingEnabled
// and UpdateDeadbandEnabled true, the limits 0.0 and 100.0, Linear scaling, Coerce and Invert
// false, the masks bit arrays 0 and 0xFFFFFFFF), in version 1 as in version 2. A Scaling
// attribute that is not a dictionary throws TypeErrorException.
#pragma once

#include "zu/monads/tag/IDeadband.h"
#include "zu/monads/tag/ScalerBase.h"

#include "wendo/qystatic/VarData.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace zu {
namespace monads {
namespace tag {

// The scaler for a tag of the data type, or null for none: a linear or square-root scaler for the
// numeric types (0 and 4 to 12), the logical scaler for bools (1) and the bit-array scaler for bit
// arrays (3), the last two only for a tag with an input item; nothing without Scaling, with
// ScalingEnabled false, or for an unknown NumericScalingType.
std::unique_ptr<ScalerBase> setUpScaler(const VarData& attributes, std::uint32_t version,
                                        std::uint32_t dataType, bool hasInputItem);

struct TagDeadbands {
    std::unique_ptr<IDeadband> hardware; // for values from the source; null for none
    std::unique_ptr<IDeadband> client;   // for values clients write; null for none
};

// Nothing for data types other than 0 and 12 (doubles): the tag then keeps what it has, which is
// none. For those two, the new pair: each deadband its fraction of the scaling range (hardware:
// |EngineeringMax - EngineeringMin| * |HardwareUpdateDeadband|, client: |RawMax - RawMin| *
// |ClientUpdateDeadband|), none where the fraction is absent or UpdateDeadbandEnabled is false.
std::optional<TagDeadbands> setUpDeadbands(const VarData& attributes, std::uint32_t version,
                                           std::uint32_t dataType);

} // namespace tag
} // namespace monads
} // namespace zu
