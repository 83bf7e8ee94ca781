// What every plug-in is to the engine: a named object of one or more kinds, obtained from an entry
// function and given up with release(), never deleted by the engine.
//
// These tables are shared with plug-in modules built apart from the engine: the order of the
// operations is part of the contract.
#pragma once

#include "zu/vor/Interface.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/Vector.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace plugin {

// The kinds of plug-in. Fixed at 32 bits: a plug-in module may claim any value, and values other
// than these four name no kind the engine serves.
enum PlugInType : std::uint32_t {
    k_DataLoggerPlugIn = 0,     // IDataLoggerPlugIn
    k_RealTimeClientPlugIn = 1, // IRealTimeClientPlugIn
    k_RealTimeServerPlugIn = 2, // IRealTimeServerPlugIn
    k_ConfigurationPlugIn = 3,  // IConfigurationPlugIn
};

class IPlugIn {
public:
    virtual zu::vor::WideString getName() = 0;
    // The one kind of a plug-in without IPlugIn2.
    virtual PlugInType getType() = 0;
    // Gives the plug-in up; the engine calls it once and uses the object no more.
    virtual void release() = 0;

protected:
    // Not virtual and not public: plug-ins end through release().
    ~IPlugIn() = default;
};

// Offered through the plug-in's IGetInterface under k_IPlugIn2ID (110).
class IPlugIn2 : public zu::vor::Interface, public IPlugIn {
public:
    // Appends the kinds the plug-in serves.
    virtual void getTypes(zu::vor::Vector<PlugInType>& types) = 0;
    virtual std::uint32_t getID() = 0;
};

} // namespace plugin
} // namespace kestro
} // namespace zu
