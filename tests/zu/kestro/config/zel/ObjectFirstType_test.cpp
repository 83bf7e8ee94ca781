// The kind map is built at the first getType; two threads making that first call at once both
// get the right kinds. Its own executable, so that no earlier test has built the map.
#include "zu/kestro/config/zel/Object.h"

#include "StoreFixture.h"
#include "zu/kestro/config/zel/Schema.h"

#include <atomic>
#include <thread>

namespace zel = zu::kestro::config::zel;

namespace {

class ObjectFirstType : public zelstore::StoreFixture {};

TEST_F(ObjectFirstType, TwoThreadsMakeTheFirstCallTogether) {
    const zel::Object monad = make(zel::KstMonadID);
    const zel::Object folder = make(zel::KstFolderID);
    std::atomic<int> ready{0};
    zel::Object::Type kinds[2] = {zel::Object::k_Error, zel::Object::k_Error};
    const auto run = [&](int i, const zel::Object* object) {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        kinds[i] = object->getType();
    };
    std::thread a(run, 0, &monad);
    std::thread b(run, 1, &folder);
    a.join();
    b.join();
    EXPECT_EQ(zel::Object::k_Monad, kinds[0]);
    EXPECT_EQ(zel::Object::k_Folder, kinds[1]);
}

} // namespace
