// Defaults for an item's source face: a source that needs no activation, takes no escape command
// sent up to it and follows no time group. The item supplies getReadable.
#pragma once

#include "zu/kestro/sig/IDataItem.h"

namespace zu {
namespace kestro {

class SourceBase : public ISource {
public:
    // Nothing.
    void activate() override;
    void deactivate() override;
    void escape(IRequestSource::EscapeCommand command, const VarData& payload) override;
    // Null.
    ITimeGroup* getTimeGroup() override;

protected:
    ~SourceBase() override = default;
};

} // namespace kestro
} // namespace zu
