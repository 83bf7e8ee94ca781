// What the quality manager needs of the tag that owns it.
#pragma once

#include <cstdint>

namespace zu {
namespace monads {
namespace tag {

class IQualityOwner {
public:
    // True when the tag has a source input that is not wired and no reader connection is pending.
    virtual bool hasNoSource() const = 0;
    // Hand the quality (escape 2) or the status word (escape 3) to the tag's readers, if any.
    virtual void publishQuality(std::uint64_t quality) = 0;
    virtual void publishStatus(std::uint32_t status) = 0;

protected:
    ~IQualityOwner() = default;
};

} // namespace tag
} // namespace monads
} // namespace zu
