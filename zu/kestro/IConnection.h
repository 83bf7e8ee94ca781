// The handle of an on-demand connection: one data item of its user joined to the node at a
// path (the slave), wired only while the user wants it and the slave can be connected. The
// configuration subsystem makes one per newConnection; the user ends it with release().
//
// Each connect operation records the wish whatever it answers, so a connection that cannot be
// wired now wires itself when the slave appears.
//
// Declaration order is the order of the virtual table slots, which monad libraries built apart
// rely on.
//
// Threads: the message thread only.
#pragma once

#include <cstdint>

namespace zu {
namespace kestro {

class IConnection {
public:
    // Slave (source) to the user's item (sink), a full connection.
    virtual bool connectInput() = 0;
    virtual void disconnectInput() = 0;
    // The user's item (source) to the slave (sink), a full connection.
    virtual bool connectOutput() = 0;
    // The same as a request connection, which gives way to another party's full connection.
    virtual bool connectRequestOutput() = 0;
    // Forgets both output wishes.
    virtual void disconnectOutput() = 0;
    // The flags word of the slave's connection record; 0 without one.
    virtual std::uint32_t getSlaveStreamProperties() = 0;
    virtual bool doesSlaveExist() = 0;
    // The output value type of the slave's record (a StreamDataType); 4 without one.
    virtual std::uint32_t getSlaveOutputStreamTypes() = 0;
    virtual void release() = 0;
    // Whether a missing slave is made as a temporary tag.
    virtual void createTag(bool creates) = 0;
    virtual ~IConnection() = default;
};

} // namespace kestro
} // namespace zu
