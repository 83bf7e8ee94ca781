// The count of wiring nodes alive (adapters, fan nodes and their branch items), kept so that
// tests can prove a chain taken down leaves none behind. Each node counts itself in its
// constructor and out in its destructor. Read it through WiringNodeCountTest.h.
#pragma once

namespace zu {
namespace kestro {
namespace sig {

void CountWiringNodeMade() noexcept;
void CountWiringNodeGone() noexcept;

} // namespace sig
} // namespace kestro
} // namespace zu
