// The system-wide numbers under which getInterface answers an interface.
#pragma once

#include <cstdint>

namespace zu {
namespace kestro {

// Zero is a real id here, so it cannot mean "no interface". Ids must stay distinct, because a
// caller casts the answer to the type that the id names.
constexpr std::uint32_t k_IQueueFactoryID = 0;
constexpr std::uint32_t k_IQueueFactory2ID = 1;
constexpr std::uint32_t k_IPlugInID = 100;
constexpr std::uint32_t k_IPlugIn2ID = 110;
constexpr std::uint32_t k_IPlugInRxID = 200;
constexpr std::uint32_t k_IPlugInRx2ID = 210;
constexpr std::uint32_t k_IPlugInRx3ID = 220;
constexpr std::uint32_t k_ISecurityID = 500;
constexpr std::uint32_t k_ISecurity2ID = 510;
constexpr std::uint32_t k_IConnectID = 600;
// The second form is 1 above the first here but 10 above it at 700 and 710, so no id can be
// computed from another.
constexpr std::uint32_t k_IConnect2ID = 601;
constexpr std::uint32_t k_IPosterID = 700;
constexpr std::uint32_t k_IPoster2ID = 710;
constexpr std::uint32_t k_ISenderID = 800;
constexpr std::uint32_t k_ISender2ID = 810;
constexpr std::uint32_t k_IConfigurationID = 1000;
constexpr std::uint32_t k_IConfiguration2ID = 1010;
constexpr std::uint32_t k_IDataLoggerPlugIn2ID = 1110;

} // namespace kestro
} // namespace zu
