/*
 * Supplies constant, stateless answers for a monad class, so a derived class overrides only what
 * differs.
 */
#include "zu/kestro/monad/MonadClassBase.h"

namespace zu {
namespace kestro {
namespace monad {

AttributeInfo MonadClassBase::getAttributeInfo(const zu::vor::Vector<zu::vor::WideString>&) {
    return AttributeInfo();
}

bool MonadClassBase::validateAttributes(const VarData&, AttributeError&) {
    return true;
}

// An override of getAttributeInfo therefore describes the class-level set too, unless this is
// overridden as well.
IAttributeBrowser* MonadClassBase::getClassAttributeBrowser() {
    return this;
}

// Independent of validateAttributes: overriding that one adds no check here.
bool MonadClassBase::validateClassAttributes(const VarData&, AttributeError&) {
    return true;
}

IMonad* MonadClassBase::newClassMonad(IMonadRx*, const VarData&, const VarData&) {
    return nullptr;
}

int MonadClassBase::invokeCustomDialog(ICustomDialogRx*, VarData&, unsigned int, int, int) {
    return 0;
}

// Starts from ClassInfo's defaults, so an override can call this and change single fields.
ClassInfo MonadClassBase::getClassInfo() {
    ClassInfo info;
    for (std::uint32_t code = 0; code < 4; ++code) {
        info.codeList2.push_back(code);
    }
    info.flag1 = true;
    info.number = 1;
    info.flag2 = true;
    return info;
}

zu::vor::Interface* MonadClassBase::getInterface(InterfaceID) {
    return nullptr;
}

void MonadClassBase::release() {}

} // namespace monad
} // namespace kestro
} // namespace zu
