// Every path of clients, connections and the store resolves through the configuration tree.
// getNode of existing 8-element paths (the computer, a process, five folders and a leaf) in a
// tree of about 100 000 configured nodes and in one of about 1000, with and without an
// observer on each path looked up, beside a std::map from path text to node built in the same
// run. The walk's cost should follow the depth of the path, not the size of the tree.
#include "wendo/qystatic/VarData.h"
#include "zu/kestro/config/DatabaseParams.h"
#include "zu/kestro/config/Node.h"
#include "zu/kestro/config/NodeBody.h"
#include "zu/kestro/config/NodeObserver.h"
#include "zu/kestro/config/Process.h"
#include "zu/kestro/config/Subsystem.h"
#include "zu/vor/RelTime.h"
#include "zu/vor/StringBase.h"
#include "zu/vor/WendoURL.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zu::kestro::config;
using zu::vor::RelTime;
using zu::vor::WendoURL;
using zu::vor::WideString;

constexpr std::size_t k_Samples = 1024;

// Children per level below the computer: 97 655 and 1155 configured nodes.
const std::vector<int> k_LargeFanOut = {5, 5, 5, 5, 5, 5, 5};
const std::vector<int> k_SmallFanOut = {5, 5, 5, 2, 1, 1, 1};

class Receiver : public NodeObserverRx {};

// The seed and the fan-out are fixed, so two trees of the same shape yield the same paths in the
// same sample order, and getNode and the map are asked for the same nodes.
struct Tree {
    explicit Tree(const std::vector<int>& fanOut) : subsystem(new Subsystem(nullptr, nullptr)) {
        build(subsystem->getComputerNode().get(), fanOut, 0);
        std::mt19937 random(27);
        // build has to run first: the upper bound comes from leaves, and with none it would wrap
        // round to the largest size_t.
        std::uniform_int_distribution<std::size_t> pick(0, leaves.size() - 1);
        for (std::size_t i = 0; i < k_Samples; ++i) {
            Node* leaf = leaves[pick(random)];
            WendoURL path = leaf->getURL(WendoURL::k_MachineURL);
            samples.push_back(path);
            // The text is made here so that MapLookup's loop times the search alone, without
            // toString or the conversion.
            WideString text = path.toString();
            sampleTexts.emplace_back(text.begin(), text.end());
        }
    }

    // Goes depth first with one fanOut entry per level; a node made at the last entry is a leaf.
    // Each node made is entered in byText, so the map holds the inner paths too, not only those
    // looked up. fanOut must not be empty.
    void build(Node* parent, const std::vector<int>& fanOut, std::size_t level) {
        for (int i = 0; i < fanOut[level]; ++i) {
            // Siblings get the letters A to E, so names differ under one parent but repeat
            // elsewhere; only the whole path tells nodes apart.
            std::u16string name = (level == 0 ? u"Process" : u"Folder") + std::u16string(1, u'A' + i);
            NodeHandle made(new Node(WideString(name.c_str()), subsystem.get(), parent));
            NodeBody* body =
                level == 0
                    ? static_cast<NodeBody*>(new Process(made.get(), 0, DatabaseParams(), DatabaseParams(),
                                                         RelTime(0), 0, false, false, VarData()))
                    : new Folder(false);
            made->setBody(body, 400);
            WideString text = made->getURL(WendoURL::k_MachineURL).toString();
            byText.emplace(std::u16string(text.begin(), text.end()), made.get());
            ++nodes;
            if (level + 1 < fanOut.size()) {
                build(made.get(), fanOut, level + 1);
            } else {
                leaves.push_back(made.get());
            }
        }
    }

    // Declared first and so destroyed last: byText and leaves hold plain pointers to nodes and own
    // none of them.
    std::unique_ptr<Subsystem> subsystem;
    std::map<std::u16string, Node*> byText;
    std::vector<Node*> leaves;
    std::vector<WendoURL> samples;
    std::vector<std::u16string> sampleTexts;
    std::size_t nodes = 0;
};

void Lookup(benchmark::State& state, const std::vector<int>& fanOut, bool observed) {
    Tree tree(fanOut);
    // Declared before the observers, which are made with a reference to it, so that it outlives
    // them; the tree, declared earlier still, outlives both.
    Receiver receiver;
    std::vector<NodeObserver> observers;
    if (observed) {
        for (const WendoURL& path : tree.samples) {
            observers.push_back(NewNodeObserver(*tree.subsystem, path, receiver));
        }
    }
    std::size_t i = 0;
    for (auto _ : state) {
        NodeHandle node = tree.subsystem->getNode(tree.samples[i], NodeHandle());
        benchmark::DoNotOptimize(node.get());
        i = (i + 1) % k_Samples;
    }
    state.counters["nodes"] = static_cast<double>(tree.nodes);
}

// The search goes down about 17 levels in the large map and about 10 in the small (log2 of 97 655
// and 1155), and paths of one branch share a prefix that each comparison scans again.
void MapLookup(benchmark::State& state, const std::vector<int>& fanOut) {
    Tree tree(fanOut);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.byText.find(tree.sampleTexts[i]));
        i = (i + 1) % k_Samples;
    }
    state.counters["nodes"] = static_cast<double>(tree.nodes);
}

void Tree_GetNode_100k_Unobserved(benchmark::State& state) {
    Lookup(state, k_LargeFanOut, false);
}
void Tree_GetNode_100k_Observed(benchmark::State& state) {
    Lookup(state, k_LargeFanOut, true);
}
void Tree_Map_100k(benchmark::State& state) {
    MapLookup(state, k_LargeFanOut);
}
void Tree_GetNode_1k_Unobserved(benchmark::State& state) {
    Lookup(state, k_SmallFanOut, false);
}
// The 1024 observers fall on at most 250 leaves here (5 * 5 * 5 * 2), four or more to a path on
// average; the large tree has 78 125 leaves, so few paths are drawn twice.
void Tree_GetNode_1k_Observed(benchmark::State& state) {
    Lookup(state, k_SmallFanOut, true);
}
void Tree_Map_1k(benchmark::State& state) {
    MapLookup(state, k_SmallFanOut);
}

BENCHMARK(Tree_GetNode_100k_Unobserved);
BENCHMARK(Tree_GetNode_100k_Observed);
BENCHMARK(Tree_Map_100k);
BENCHMARK(Tree_GetNode_1k_Unobserved);
BENCHMARK(Tree_GetNode_1k_Observed);
BENCHMARK(Tree_Map_1k);

} // namespace

BENCHMARK_MAIN();
