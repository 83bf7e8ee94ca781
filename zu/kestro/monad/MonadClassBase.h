// The base of a library's monad classes: a class whose attribute set is an unconstrained
// dictionary, valid whatever it holds, with the class record's default values. A class derives
// from it and gives at least newMonad and getOfflineBrowser.
//
// release() does nothing here: a class whose objects are made by a factory (every class of an
// mdf::MonadLibrary) deletes itself in its own release().
#pragma once

#include "zu/kestro/monad/IMonadClass.h"

namespace zu {
namespace kestro {
namespace monad {

class MonadClassBase : public IMonadClass {
public:
    // For every path: AttributeInfo's defaults (kind 7, always applies, nothing else known).
    AttributeInfo getAttributeInfo(const zu::vor::Vector<zu::vor::WideString>& path) override;
    // True, error unchanged.
    bool validateAttributes(const VarData& attributes, AttributeError& error) override;
    // This object.
    IAttributeBrowser* getClassAttributeBrowser() override;
    // True, error unchanged.
    bool validateClassAttributes(const VarData& attributes, AttributeError& error) override;
    // Null.
    IMonad* newClassMonad(IMonadRx* host, const VarData& attributes, const VarData& state) override;
    // 0.
    int invokeCustomDialog(ICustomDialogRx* receiver, VarData& value, unsigned int flags, int x,
                           int y) override;
    // Empty name and lists but codeList2 = 0, 1, 2, 3; flag1 and flag2 true; number 1; no system
    // instance; value null.
    ClassInfo getClassInfo() override;
    // Null.
    zu::vor::Interface* getInterface(InterfaceID id) override;
    // Nothing.
    void release() override;

protected:
    ~MonadClassBase() override = default;
};

} // namespace monad
} // namespace kestro
} // namespace zu
