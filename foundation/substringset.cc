/*
 * Builds a byte trie of the texts in one vector, with node 0 as the root and children chained
 * through firstchild and nextsibling. linkfallbacks then gives each node the node that its longest
 * proper suffix reaches. occursin walks the text once, following those fallbacks on a mismatch.
 */
#include "foundation/substringset.h"

namespace qs {

SubstringSet::SubstringSet(const std::vector<std::string>& texts) : nodes_(1) {
  for (const std::string& t : texts) {
    // An empty text would mark the root, which every walk visits, so it is skipped.
    if (t.empty()) continue;
    int32_t node = 0;
    for (char c : t) {
      int32_t next = child(node, static_cast<unsigned char>(c));
      node = next != kNone ? next : addchild(node, static_cast<unsigned char>(c));
    }
    nodes_[node].ends = true;
  }
  linkfallbacks();
}

int32_t SubstringSet::child(int32_t node, unsigned char byte) const {
  for (int32_t c = nodes_[node].firstchild; c != kNone; c = nodes_[c].nextsibling)
    if (nodes_[c].byte == byte) return c;
  return kNone;
}

int32_t SubstringSet::addchild(int32_t node, unsigned char byte) {
  Node n;
  n.byte = byte;
  // A new child goes at the head of its parent's list, and child() searches that list linearly.
  n.nextsibling = nodes_[node].firstchild;
  nodes_.push_back(n);
  int32_t id = static_cast<int32_t>(nodes_.size() - 1);
  nodes_[node].firstchild = id;
  return id;
}

// Breadth first, so that every node's fallback is finished before its
// children need it; a node also ends a text when its fallback does.
void SubstringSet::linkfallbacks() {
  std::vector<int32_t> queue;
  for (int32_t c = nodes_[0].firstchild; c != kNone; c = nodes_[c].nextsibling) queue.push_back(c);
  for (size_t k = 0; k < queue.size(); ++k) {
    int32_t parent = queue[k];
    for (int32_t c = nodes_[parent].firstchild; c != kNone; c = nodes_[c].nextsibling) {
      int32_t f = nodes_[parent].fallback;
      int32_t target = child(f, nodes_[c].byte);
      // Shorter suffixes are tried until one has an edge for the byte or the root is reached.
      while (target == kNone && f != 0) {
        f = nodes_[f].fallback;
        target = child(f, nodes_[c].byte);
      }
      nodes_[c].fallback = target == kNone ? 0 : target;
      nodes_[c].ends = nodes_[c].ends || nodes_[nodes_[c].fallback].ends;
      queue.push_back(c);
    }
  }
}

bool SubstringSet::occursin(std::string_view s) const {
  int32_t node = 0;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    int32_t next = child(node, c);
    while (next == kNone && node != 0) {
      node = nodes_[node].fallback;
      next = child(node, c);
    }
    node = next == kNone ? 0 : next;
    // With {"bcd","cx"} and "abcx", "x" has no edge after "bc". The fallback of "bc" is "c", which
    // does have that edge, and reaching the end of "cx" gives true.
    if (nodes_[node].ends) return true;
  }
  return false;
}

}  // namespace qs
