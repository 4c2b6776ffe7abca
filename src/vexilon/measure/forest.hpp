// Disjoint sets as an array of parents, in which no parent is larger than its child: the root of a
// tree is its smallest node (Wu, Otoo and Suzuki, 2009). Indices are not checked.
#pragma once

#include <algorithm>
#include <concepts>

namespace vexilon::measure {

/// Does not shorten the path.
template <std::signed_integral Node>
Node find_root(const Node* forest, Node n) {
    while (forest[n] < n) n = forest[n];
    return n;
}

/// Makes `root` the parent of every node from `n` up to its old root.
template <std::signed_integral Node>
void set_root(Node* forest, Node n, Node root) {
    for (Node parent = forest[n]; parent < n; parent = forest[n]) {
        forest[n] = root;
        n = parent;
    }
    forest[n] = root;
}

/// Merges the trees of `n` and `m` under the smaller root, and flattens both paths.
template <std::signed_integral Node>
void join_trees(Node* forest, Node n, Node m) {
    if (n == m) return;
    const Node root = std::min(find_root(forest, n), find_root(forest, m));
    set_root(forest, n, root);
    set_root(forest, m, root);
}

}  // namespace vexilon::measure
