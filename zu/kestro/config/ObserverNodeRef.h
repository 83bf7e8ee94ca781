// A counted reference to an observer node (NodeObserver.h). Made from a raw pointer it adopts a
// reference the caller holds; CountObserverNode counts a new one.
#pragma once

#include "zu/vor/SmartPtr.h"

namespace zu {
namespace kestro {
namespace config {

class NodeObserverNode;

using ObserverNodeRef = zu::vor::SmartPtr<NodeObserverNode, zu::vor::AddRefCopyPolicy<NodeObserverNode>,
                                          zu::vor::RefCountedReleasePolicy<NodeObserverNode>,
                                          zu::vor::PointerSPStoragePolicy<NodeObserverNode>>;

} // namespace config
} // namespace kestro
} // namespace zu
