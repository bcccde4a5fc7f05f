// 1,000 between-searches on a 100 x 100 grid graph with random closed edges, through the
// scene's path search and through Boost Graph Library's dijkstra_shortest_paths on the same
// graph and weights (the squared edge length times 1,000). Prints the ratio.
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <benchmark/benchmark.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>
#include <writers/PathDataWriter.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cstdio>
#include <random>
#include <vector>

#include "../common/RatioReporter.h"

namespace {

using vireo::scene::AttributeInfoToNodeId;
using vireo::scene::SceneIndexPathSearch;

constexpr int kSide = 100;
constexpr int kSearches = 1000;

// The one graph in the forms both sides need: file images for the scene's search, and a list of
// open edges for Boost. Nodes are numbered y * kSide + x in all of them.
struct Grid {
    fixtures::PathGraphDesc graph;
    fixtures::Bytes file, resource;
    std::vector<std::pair<int, int>> pairs;  // start, goal
    std::vector<std::pair<int, int>> openEdges;
};

Grid& grid() {
    static Grid g = [] {
        Grid out;
        std::mt19937 rng(7);
        fixtures::PathBlockDesc block;
        block.number = 0;
        block.name = "grid";
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Neighbours are one unit apart, so each edge weighs 1 x 1,000. That is the
                // constant 1000 given to Boost's edges.
                fixtures::PathNodeDesc n;
                n.x = float(x);
                n.z = float(y);
                block.nodes.push_back(n);
            }
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const int i = y * kSide + x;
                // Linking each node only to its right and lower neighbours creates each edge once,
                // 19,800 in all. At a border -1 stands for no neighbour: node 99 links only to
                // 199.
                for (int j : {x + 1 < kSide ? i + 1 : -1, y + 1 < kSide ? i + kSide : -1}) {
                    if (j < 0) continue;
                    fixtures::PathEdgeDesc e;
                    e.node0 = fixtures::pathId(0, std::uint32_t(i));
                    e.node1 = fixtures::pathId(0, std::uint32_t(j));
                    // About one edge in ten is closed. It stays in the scene's graph with its flag
                    // set but is left out of openEdges, so Boost never sees it.
                    if (rng() % 10 == 0) e.flags |= 2;  // closed
                    else out.openEdges.emplace_back(i, j);
                    block.edges.push_back(e);
                }
            }
        // Runs once all edges are in and before the block is copied into the graph, so the copy
        // and both written images include its result.
        fixtures::finishEdgeLists(block);
        out.graph.blocks.push_back(block);
        out.file = fixtures::writeMeshNodeFile(out.graph);
        out.resource = fixtures::writePathResource(out.graph.blocks);
        for (int k = 0; k < kSearches; ++k) out.pairs.emplace_back(int(rng() % (kSide * kSide)), int(rng() % (kSide * kSide)));
        return out;
    }();
    return g;
}

void BM_ScenePathSearch(benchmark::State& state) {
    vireo::ThreadUtil::initialize();
    vireo::initDebugLog();
    Grid& g = grid();
    // The loader takes a non-const pointer, so it gets a copy and the shared grid keeps its bytes.
    // Being declared before search, the copy also outlives it.
    fixtures::Bytes file = g.file;
    SceneIndexPathSearch search(0);
    search.loadMeshNodeBinary(file.data(), std::uint32_t(file.size()), true);
    std::uint32_t words[7];
    // Reads seven little-endian 32-bit words from byte 20 on, the last from bytes 44 to 47.
    // Joining single bytes works whatever the host's byte order or alignment.
    for (int w = 0; w < 7; ++w)
        words[w] = std::uint32_t(g.resource[20 + 4 * w]) | std::uint32_t(g.resource[21 + 4 * w]) << 8 |
                   std::uint32_t(g.resource[22 + 4 * w]) << 16 | std::uint32_t(g.resource[23 + 4 * w]) << 24;
    auto* block = new AttributeInfoToNodeId(g.resource.data(), words, 1, 0);
    block->pathSize = std::uint32_t(g.resource.size());
    search.registerBlock(0, block);
    int found = 0;
    for (auto _ : state) {
        for (const auto& p : g.pairs) {
            search.startBetween(std::uint32_t(p.first), std::uint32_t(p.second), 0, 0, 0, 1);
            std::int32_t code = 3;
            while (code == 3) code = search.step(1000);
            found += code == 4 || code == 2;
        }
    }
    benchmark::DoNotOptimize(found);
    // The block is unregistered before it is deleted, because search lives until the end of the
    // function.
    search.registerBlock(0, nullptr);
    delete block;
}

void BM_BoostDijkstra(benchmark::State& state) {
    using namespace boost;
    using G = adjacency_list<vecS, vecS, undirectedS, no_property, property<edge_weight_t, int>>;
    Grid& g = grid();
    G graph(kSide * kSide);
    for (const auto& e : g.openEdges) add_edge(std::size_t(e.first), std::size_t(e.second), 1000, graph);
    std::vector<int> distance(num_vertices(graph));
    std::vector<std::size_t> parent(num_vertices(graph));
    int found = 0;
    for (auto _ : state) {
        for (const auto& p : g.pairs) {
            // Searches from the goal and reads the distance at the start, which is the same in an
            // undirected graph. With no early stop it visits every node it can reach; unreached
            // ones keep the maximum int and are not counted.
            dijkstra_shortest_paths(graph, std::size_t(p.second),
                                    predecessor_map(parent.data()).distance_map(distance.data()));
            found += distance[std::size_t(p.first)] < std::numeric_limits<int>::max();
        }
    }
    benchmark::DoNotOptimize(found);
}

BENCHMARK(BM_ScenePathSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostDijkstra)->Unit(benchmark::kMillisecond);

void PrintRatios(const bench::RatioReporter& r) {
    const double ratio = r.Ratio("BM_ScenePathSearch", "BM_BoostDijkstra");
    if (ratio < 0) return;
    std::printf("path search / Boost's Dijkstra, 1,000 searches: %.2f times its time (aim: at most 1.0)\n",
                ratio);
    bench::PrintFigure("searches", ratio, "Boost");
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintRatios); }
