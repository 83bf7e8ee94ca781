// The counts of tree nodes and observer nodes alive, kept so that tests can prove exact
// lifetimes. Each node counts itself in its constructor and out in its destructor. Read them
// through TreeCountTest.h.
#pragma once

namespace zu {
namespace kestro {
namespace config {

void CountTreeNodeMade() noexcept;
void CountTreeNodeGone() noexcept;
void CountObserverNodeMade() noexcept;
void CountObserverNodeGone() noexcept;

} // namespace config
} // namespace kestro
} // namespace zu
