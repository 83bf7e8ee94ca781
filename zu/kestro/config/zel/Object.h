// The engine's handle on one store object: a holder cell of its own with one reference on the
// object's interface, and the object's GUID. Copies are independent (a new cell, one more
// reference). The per-kind wrappers derive from it without fields of their own.
//
// Handles are used by one thread at a time: the engine thread, or a notification thread of the
// storage service; they cross threads only as copies. getType may be called on both kinds of
// thread; its type map is built once, safely when two threads make the first call.
#pragma once

#include "zel.h"
#include "zu/kestro/config/zel/ZelPtr.h"
#include "zu/vor/ExceptionBase.h"
#include "zu/vor/Guid.h"

#include <cstdint>

namespace zu {
namespace kestro {
namespace config {
namespace zel {

using ObjectHolder = ZelPtr<IzelObject>;

class Configuration;

class Object {
public:
    // The kind, from the object's class GUID.
    enum Type : std::uint32_t {
        k_Error = 0, // a class the engine does not know
        k_Node = 1,
        k_Process = 2,
        k_Connection = 4,
        k_Kestro = 5,
        k_Class = 6,
        k_Monad = 7,
        k_SerialPort = 8,
        k_ClassConfiguration = 10,
        k_Project = 11,
        k_Folder = 12,
        k_StoreError = 13 // the class could not be read
    };

    // A kind that a dispatch does not handle.
    class TypeError : public vor::exception::Exception {
    public:
        explicit TypeError(const char* file = nullptr, std::uint32_t line = 0) noexcept
            : Exception(file, line) {}
        const char* what() const noexcept override { return "type error"; }
    };

    // Takes a reference of its own and reads the id. InvalidArgument for null; ZELException when
    // the id cannot be read (no reference is kept then).
    explicit Object(IzelObject* object);
    Object(const Object& other);
    // A new store object of the class in the connection's store; ZELException when the store
    // refuses it or its id cannot be read.
    static Object create(Configuration& configuration, const vor::Guid& classId);
    Object& operator=(const Object& other);
    ~Object();

    // The holder through which the typed accessors reach the object; it holds none after remove.
    const ObjectHolder& getInterface() const noexcept { return *m_holder; }
    // The null Guid when the handle holds no object.
    const vor::Guid& getID() const noexcept { return m_id; }
    // Reads the id again; a failed read leaves the old one and throws the CzelException itself.
    void refreshID();
    // k_StoreError when the class cannot be read; never throws for a store failure.
    Type getType() const;
    // Removes the object from the store; a failure is reported, not thrown. The handle holds no
    // object afterwards either way.
    void remove();

private:
    friend void removeObject(Object& object);
    // Holds no object afterwards.
    void empty() noexcept;

    ObjectHolder* m_holder;
    vor::Guid m_id;
};

// A copy of the object and of what it owns, made in the target's store: kinds Process,
// Connection, Kestro, Class, Monad, SerialPort, ClassConfiguration, Project and Folder.
// Object::TypeError for any other kind.
Object copyObject(const Object& source, Configuration& target);
// Removes the object and what it owns (kinds 1 to 12 but 3 and 9), then empties the handle.
// Object::TypeError for any other kind.
void removeObject(Object& object);

} // namespace zel
} // namespace config
} // namespace kestro
} // namespace zu
